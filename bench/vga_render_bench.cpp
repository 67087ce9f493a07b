// The VGA renderer's work for one frame: a full 720x400 picture from the
// cells and the loaded font, as the window draws it for each change of the
// screen or of the blink phase.
#include <benchmark/benchmark.h>

#include <array>

#include "platform/runtime/pc.h"
#include "platform/vga/vga.h"

namespace {

void BM_RenderFullScreen(benchmark::State& state) {
  std::array<std::uint8_t, platform::kScreenBytes> cells{};
  for (int i = 0; i < platform::kColumns * platform::kRows; ++i) {
    cells[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>(0xB0 + i % 64);  // line graphics among them
    cells[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(0x1F + i % 3);
  }
  platform::ScreenView view;
  view.cells = cells.data();
  view.font = &platform::RomFont8x16();
  view.cursor_column = 10;
  view.cursor_row = 5;
  view.cursor_shape = 0x0706;
  platform::vga::Picture picture;
  int frame = 0;
  for (auto _ : state) {
    platform::vga::Render(view, platform::vga::Phase{frame % 2 == 0, frame % 4 < 2}, picture);
    ++frame;
    benchmark::DoNotOptimize(picture.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(platform::vga::kPictureBytes));
}
BENCHMARK(BM_RenderFullScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
