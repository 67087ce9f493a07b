// The terminal backend's per-frame work: building the frame from video
// memory and finding the changed runs, and decoding typed bytes.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/terminal/render.h"

namespace {

using platform::kColumns;
using platform::kRows;
using platform::kScreenBytes;

struct Memory {
  std::array<std::uint8_t, kScreenBytes> cells{};
  std::array<bool, 256> standard{};
  Memory() {
    for (int i = 0; i < kColumns * kRows; ++i) {
      cells[2 * i] = static_cast<std::uint8_t>('A' + i % 26);
      cells[2 * i + 1] = static_cast<std::uint8_t>(0x1F + i % 3);
    }
    standard.fill(true);
  }
  platform::ScreenView View() const {
    platform::ScreenView v;
    v.cells = cells.data();
    v.standard_glyph = &standard;
    return v;
  }
};

// One frame of the marker animation: a single cell changes.
void BM_FrameOneCellChanged(benchmark::State& state) {
  Memory m;
  platform::terminal::Frame sent, next;
  platform::terminal::BuildFrame(m.View(), sent);
  std::vector<platform::terminal::Run> runs;
  int frame = 0;
  for (auto _ : state) {
    m.cells[2 * (12 * kColumns + 3)] = static_cast<std::uint8_t>(167 + frame++ % 4);
    platform::terminal::BuildFrame(m.View(), next);
    platform::terminal::ChangedRuns(&sent, next, runs);
    sent = next;
    benchmark::DoNotOptimize(runs.data());
  }
}
BENCHMARK(BM_FrameOneCellChanged);

// A new screen: every cell changes.
void BM_FrameAllCellsChanged(benchmark::State& state) {
  Memory m;
  platform::terminal::Frame sent, next;
  std::vector<platform::terminal::Run> runs;
  std::uint8_t attr = 0;
  for (auto _ : state) {
    for (int i = 0; i < kColumns * kRows; ++i) m.cells[2 * i + 1] = attr;
    ++attr;
    platform::terminal::BuildFrame(m.View(), next);
    platform::terminal::ChangedRuns(&sent, next, runs);
    sent = next;
    benchmark::DoNotOptimize(runs.data());
  }
}
BENCHMARK(BM_FrameAllCellsChanged);

// Typed keys: letters, cursor keys, function keys, UTF-8.
void BM_DecodeKeys(benchmark::State& state) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += "ab\x1b[A\x1b[1;5H\x1bOP\xc3\xa9\r";
  std::vector<platform::DecodedKey> out;
  for (auto _ : state) {
    platform::KeyDecoder d;
    out.clear();
    for (char c : bytes) d.Feed(static_cast<std::uint8_t>(c), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeKeys);

}  // namespace

BENCHMARK_MAIN();
