// What the terminal host's tests on a pseudo-terminal share: a child process
// on a new pty (the host's controlling terminal), a screen to show, and the
// keys the host delivered as text.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/console/host.h"
#include "platform/terminal/terminal_host.h"

namespace platform::pty_test {

using namespace std::chrono_literals;

// An 80x25 screen of light grey blanks with some text on row 0.
struct TestScreen {
  std::array<std::uint8_t, kScreenBytes> cells{};
  std::array<bool, 256> standard{};
  TestScreen(const std::string& text) {
    for (int i = 0; i < kColumns * kRows; ++i) {
      cells[2 * i] = ' ';
      cells[2 * i + 1] = 0x07;
    }
    for (std::size_t i = 0; i < text.size(); ++i) cells[2 * i] = static_cast<std::uint8_t>(text[i]);
    standard.fill(true);
  }
  ScreenView View() const {
    ScreenView v;
    v.cells = cells.data();
    v.standard_glyph = &standard;
    v.cursor_visible = false;
    return v;
  }
};

// A child process on a new pseudo-terminal. What the child reports goes
// through a pipe; what the host writes to the terminal is collected here.
class PtyChild {
 public:
  explicit PtyChild(const std::function<std::string()>& body, int rows = 25, int columns = 80) {
    int report[2];
    if (::pipe(report) != 0) throw std::runtime_error("pipe");
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) {
      ::close(report[0]);
      ::setenv("TERM", "xterm-256color", 1);
      ::unsetenv("LINES");
      ::unsetenv("COLUMNS");
      std::string result;
      try {
        result = body();
      } catch (const std::exception& e) {
        result = std::string("exception: ") + e.what();
      }
      ssize_t ignored = ::write(report[1], result.data(), result.size());
      (void)ignored;
      ::_exit(0);
    }
    ::close(report[1]);
    report_ = report[0];
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
  }

  ~PtyChild() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, report_, slave_})
      if (fd >= 0) ::close(fd);
  }

  // Reads the terminal until `text` has come after position `from`.
  bool WaitForOutput(const std::string& text, std::size_t from = 0, std::chrono::milliseconds limit = 5s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (output_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end || !ReadSome(50)) {
        if (std::chrono::steady_clock::now() > end) return false;
      }
    }
    return true;
  }

  // Reads the terminal until `done` holds (it is asked after every read);
  // false when `limit` passes first.
  bool ReadUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      ReadSome(20);
    }
    return true;
  }

  void Type(const std::string& bytes) {
    ssize_t ignored = ::write(master_, bytes.data(), bytes.size());
    (void)ignored;
  }

  void Resize(int rows, int columns) {
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &ws);
  }

  // Waits for the child to end, reading the terminal meanwhile.
  int Wait(std::chrono::milliseconds limit = 5s) {
    auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return -1;
      }
      ReadSome(20);
    }
    reaped_ = true;
    while (ReadSome(50)) {
    }
    return status;
  }

  std::string Report() {
    std::string r;
    char buf[512];
    ssize_t n;
    while ((n = ::read(report_, buf, sizeof buf)) > 0) r.append(buf, static_cast<std::size_t>(n));
    return r;
  }

  const std::string& output() const { return output_; }
  int slave() const { return slave_; }

 private:
  bool ReadSome(int ms) {
    struct pollfd p {master_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int report_ = -1;
  int slave_ = -1;
  bool reaped_ = false;
  std::string output_;
};

inline std::string Describe(Keyboard& keyboard) {
  std::string s;
  while (!keyboard.Empty()) {
    KeyStroke k = keyboard.Pop();
    s += std::to_string(k.ascii) + "/" + std::to_string(k.scan) + " ";
  }
  if (keyboard.BreakRequested()) s += "Break";
  return s;
}

// Shows the screen on the host of this process's terminal, waits for the
// first keys and ends the host: what the keys were (as Describe says them).
inline std::string ShowAndTakeKeys(const TestScreen& screen, const ConsoleSettings& settings = {}) {
  auto host = TerminalHost::Open(settings);
  host->Present(screen.View());
  Keyboard keyboard;
  host->WaitForInput(keyboard);
  std::string keys = Describe(keyboard);
  host->Finish(screen.View());
  return keys;
}

inline bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

}  // namespace platform::pty_test
