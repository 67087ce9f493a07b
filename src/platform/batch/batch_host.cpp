#include "platform/batch/batch_host.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/cp437.h"

namespace platform {
namespace {

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

// The screen's rows as text, trailing blanks and blank rows at the end left out.
std::string ScreenLines(const ScreenView& screen) {
  std::string text;
  std::size_t kept = 0;
  for (int row = 0; row < kRows; ++row) {
    std::string line;
    std::size_t end = 0;
    for (int column = 0; column < kColumns; ++column) {
      std::uint8_t c = screen.cells[(row * kColumns + column) * 2];
      AppendUtf8(line, Cp437ToUnicode(c));
      if (c != ' ' && c != 0 && c != 255) end = line.size();
    }
    line.resize(end);
    text += line;
    text += '\n';
    if (end > 0) kept = text.size();
  }
  text.resize(kept);
  return text;
}

}  // namespace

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

std::uint32_t BatchHost::MillisSinceMidnight() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  ::localtime_r(&now.tv_sec, &local);
  auto seconds = static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  return seconds * 1000u + static_cast<std::uint32_t>(now.tv_nsec / 1000000);
}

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
