#include "platform/batch/batch_host.h"

#include <cstdio>
#include <string>

#include "platform/console/screen_text.h"
#include "platform/dos/host_clock.h"

namespace platform {

RunOptions BatchHost::Options() const {
  RunOptions options;
  options.standard_handles = std::array<int, 3>{0, 1, 2};  // the process's standard input, output, error
  return options;
}

void BatchHost::Present(const ScreenView&) {}

void BatchHost::Changed(const ScreenView&, Keyboard&) {}

void BatchHost::Poll(Keyboard&) {}

void BatchHost::WaitForInput(Keyboard& keyboard) { keyboard.RequestBreak(); }

void BatchHost::Sleep(std::uint32_t ms, Keyboard&) { SleepMs(ms); }

std::uint32_t BatchHost::MillisSinceMidnight() { return LocalMillisSinceMidnight(); }

void BatchHost::Spin(Keyboard& keyboard) { Sleep(1, keyboard); }

void BatchHost::Finish(const ScreenView& screen) {
  const std::string text = ScreenLines(screen);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
