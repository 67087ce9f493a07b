#include "platform/batch/batch_host.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/console/screen_text.h"
#include "platform/dos/host_clock.h"

namespace platform {

RunOptions BatchHost::Options() const {
  RunOptions options;
  options.standard_handles = std::array<int, 3>{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  return options;
}

void BatchHost::Present(const ScreenView&) {}

void BatchHost::Changed(const ScreenView&, Keyboard&) {}

void BatchHost::Poll(Keyboard&) {}

void BatchHost::WaitForInput(Keyboard& keyboard) { keyboard.RequestBreak(); }

void BatchHost::Sleep(std::uint32_t ms, Keyboard&) {
  struct timespec left {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

std::uint32_t BatchHost::MillisSinceMidnight() { return LocalMillisSinceMidnight(); }

void BatchHost::Spin(Keyboard& keyboard) { Sleep(1, keyboard); }

void BatchHost::Finish(const ScreenView& screen) {
  const std::string text = ScreenLines(screen);
  for (std::size_t done = 0; done < text.size();) {
    ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace platform
