// The real varnek as a SysOp runs it: started from a shell in the board's
// directory on a terminal of 80x25 (a pseudo-terminal, TERM=xterm), keys
// typed into it, and its screen read back from what it writes, so that a
// benchmark times what the SysOp waits for: from a key to the screen that
// answers it, from the start to the exit.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace bench {

// What an xterm of 80x25 shows of the bytes it is sent: the characters at
// their places (one byte each, '?' for a character beyond ASCII), cursor
// moves, erasures; colours and modes are read past.
class TerminalScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  TerminalScreen() { Clear(); }

  void Feed(std::string_view bytes) {
    for (char c : bytes) Take(static_cast<unsigned char>(c));
  }

  // Row `row` (1 to 25) as text.
  std::string Row(int row) const { return std::string(cells_[static_cast<std::size_t>(row - 1)].data(), kColumns); }

  // Whether row `row` shows `text` from column `column` (1 to 80) on.
  bool Shows(int row, int column, std::string_view text) const {
    return Row(row).compare(static_cast<std::size_t>(column - 1), text.size(), text) == 0;
  }

  std::string Text() const {
    std::string all;
    for (int r = 1; r <= kRows; ++r) all += Row(r) + "\n";
    return all;
  }

 private:
  enum class State { kText, kEscape, kCsi, kOsc, kCharset, kUtf8 };

  void Clear() {
    for (auto& row : cells_) row.fill(' ');
  }

  void Put(char c) {
    if (column_ >= kColumns) {  // the wrap waits for the next character, as xterm's does
      column_ = 0;
      LineFeed();
    }
    cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = c;
    ++column_;
  }

  void LineFeed() {
    if (row_ < kRows - 1) {
      ++row_;
      return;
    }
    std::rotate(cells_.begin(), cells_.begin() + 1, cells_.end());
    cells_.back().fill(' ');
  }

  int Parameter(std::size_t i, int fallback) const {
    if (i >= parameters_.size() || parameters_[i] == 0) return fallback;
    return parameters_[i];
  }

  void Erase(int row, int from, int to) {
    for (int c = std::max(from, 0); c < std::min(to, kColumns); ++c)
      cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] = ' ';
  }

  void Csi(unsigned char final) {
    if (private_) return;  // modes (?1049h and the like)
    const int n = Parameter(0, 1);
    switch (final) {
      case 'H':
      case 'f':
        row_ = std::clamp(Parameter(0, 1) - 1, 0, kRows - 1);
        column_ = std::clamp(Parameter(1, 1) - 1, 0, kColumns - 1);
        break;
      case 'A': row_ = std::max(row_ - n, 0); break;
      case 'B': row_ = std::min(row_ + n, kRows - 1); break;
      case 'C': column_ = std::min(column_ + n, kColumns - 1); break;
      case 'D': column_ = std::max(std::min(column_, kColumns - 1) - n, 0); break;
      case 'G':
      case '`': column_ = std::clamp(n - 1, 0, kColumns - 1); break;
      case 'd': row_ = std::clamp(n - 1, 0, kRows - 1); break;
      case 'X': Erase(row_, column_, column_ + n); break;
      case 'K': {
        const int mode = parameters_.empty() ? 0 : parameters_[0];
        if (mode == 0) Erase(row_, column_, kColumns);
        if (mode == 1) Erase(row_, 0, column_ + 1);
        if (mode == 2) Erase(row_, 0, kColumns);
        break;
      }
      case 'J': {
        const int mode = parameters_.empty() ? 0 : parameters_[0];
        if (mode >= 2) {
          Clear();
        } else if (mode == 0) {
          Erase(row_, column_, kColumns);
          for (int r = row_ + 1; r < kRows; ++r) Erase(r, 0, kColumns);
        } else {
          for (int r = 0; r < row_; ++r) Erase(r, 0, kColumns);
          Erase(row_, 0, column_ + 1);
        }
        break;
      }
      default: break;  // colours, scroll regions, reports
    }
  }

  void Take(unsigned char c) {
    switch (state_) {
      case State::kUtf8:
        if ((c & 0xC0) == 0x80) {
          if (--utf8_left_ == 0) state_ = State::kText;
          return;
        }
        state_ = State::kText;
        break;
      case State::kEscape:
        if (c == '[') {
          state_ = State::kCsi;
          parameters_.clear();
          parameters_.push_back(0);
          private_ = false;
        } else if (c == ']') {
          state_ = State::kOsc;
        } else if (c == '(' || c == ')' || c == '*' || c == '+' || c == '#') {
          state_ = State::kCharset;
        } else {
          if (c == 'c') Clear();
          if (c == '7') saved_ = {row_, column_};
          if (c == '8') {
            row_ = saved_[0];
            column_ = saved_[1];
          }
          state_ = State::kText;
        }
        return;
      case State::kCharset: state_ = State::kText; return;
      case State::kOsc:
        if (c == 7 || c == 0x1B) state_ = c == 0x1B ? State::kEscape : State::kText;
        return;
      case State::kCsi:
        if (c >= '0' && c <= '9') {
          parameters_.back() = parameters_.back() * 10 + (c - '0');
        } else if (c == ';') {
          parameters_.push_back(0);
        } else if (c == '?' || c == '>' || c == '=') {
          private_ = true;
        } else if (c >= 0x40 && c <= 0x7E) {
          Csi(c);
          state_ = State::kText;
        }
        return;
      case State::kText: break;
    }
    if (c == 0x1B) {
      state_ = State::kEscape;
    } else if (c == '\r') {
      column_ = 0;
    } else if (c == '\n') {
      LineFeed();
    } else if (c == '\b') {
      column_ = std::max(std::min(column_, kColumns - 1) - 1, 0);
    } else if (c >= 0xC0) {
      Put('?');
      utf8_left_ = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
      state_ = State::kUtf8;
    } else if (c >= 0x20 && c < 0x80) {
      Put(static_cast<char>(c));
    }
  }

  std::array<std::array<char, kColumns>, kRows> cells_{};
  int row_ = 0;
  int column_ = 0;
  std::array<int, 2> saved_{0, 0};
  State state_ = State::kText;
  std::vector<int> parameters_;
  bool private_ = false;
  int utf8_left_ = 0;
};

// Another user of the machine, with its own group and no other (a SysOp of
// the board's group, where the board's files are that group's): run as
// root, the program can be started as it.
inline constexpr uid_t kOtherUser = 4321;

// One run of the program on a pseudo-terminal of its own.
class RealProgram {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts `binary` in `board` with this process's environment, less
  // Varnek's own variables, and TERM=xterm; as kOtherUser when `other_user`.
  RealProgram(const std::filesystem::path& binary, const std::filesystem::path& board, bool other_user = false) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const std::string slave = ::ptsname(master_);
    struct winsize size {};
    size.ws_row = TerminalScreen::kRows;
    size.ws_col = TerminalScreen::kColumns;
    ::ioctl(master_, TIOCSWINSZ, &size);
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      if (entry.rfind("VARNEK_", 0) != 0 && entry.rfind("TERM=", 0) != 0 && entry.rfind("LINES=", 0) != 0 &&
          entry.rfind("COLUMNS=", 0) != 0)
        environment.emplace_back(entry);
    }
    environment.emplace_back("TERM=xterm");
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string program = binary.string();
    const std::string directory = board.string();
    started_ = Clock::now();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      const int tty = ::open(slave.c_str(), O_RDWR);
      if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(127);
      if (other_user && (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
                         ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0))
        ::_exit(126);
      if (::chdir(directory.c_str()) != 0) ::_exit(127);
      ::dup2(tty, 0);
      ::dup2(tty, 1);
      ::dup2(tty, 2);
      if (tty > 2) ::close(tty);
      char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
      ::execve(program.c_str(), argv, envp.data());
      ::_exit(127);
    }
  }

  ~RealProgram() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      Wait(60);
    }
    if (master_ >= 0) ::close(master_);
  }

  RealProgram(const RealProgram&) = delete;
  RealProgram& operator=(const RealProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  Clock::time_point StartedAt() const { return started_; }
  const TerminalScreen& Screen() const { return screen_; }

  // Reads what the program writes until `shown` holds of the screen (true),
  // or until `seconds` have passed or the program has ended (false).
  bool WaitFor(const std::function<bool(const TerminalScreen&)>& shown, double seconds) {
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (!shown(screen_)) {
      if (!ReadSome(deadline)) return false;
    }
    return true;
  }

  // Types `keys` as one write of the terminal; the moment it was written.
  Clock::time_point Type(std::string_view keys) {
    const auto at = Clock::now();
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      std::fprintf(stderr, "could not type into the program\n");
    return at;
  }

  // Waits up to `seconds` for the end, reading what it still writes; false
  // when it has not ended by then.
  bool Wait(double seconds) {
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (!exited_) {
      if (ReadSome(deadline)) continue;
      int status = 0;
      if (::wait4(pid_, &status, WNOHANG, &usage_) == pid_) {
        exited_ = true;
        ended_ = Clock::now();
        status_ = status;
      } else if (Clock::now() >= deadline) {
        return false;
      } else if (hung_up_) {
        ::usleep(200);  // the terminal is closed; the process is about to end
      }
    }
    return true;
  }

  Clock::time_point EndedAt() const { return ended_; }
  bool EndedWell() const { return exited_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }
  // The largest resident set the run had, in KiB.
  long PeakKib() const { return usage_.ru_maxrss; }

 private:
  // False at the deadline or once the terminal is closed (the program's end).
  bool ReadSome(Clock::time_point deadline) {
    if (master_ < 0 || hung_up_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    struct pollfd wait {master_, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(std::min<long long>(left, 1000))) <= 0) return Clock::now() < deadline;
    char bytes[65536];
    const ssize_t n = ::read(master_, bytes, sizeof(bytes));
    if (n <= 0) {
      if (n < 0 && errno == EINTR) return true;
      hung_up_ = true;  // EIO: every descriptor of the terminal's other side is closed
      return false;
    }
    screen_.Feed(std::string_view(bytes, static_cast<std::size_t>(n)));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool hung_up_ = false;
  int status_ = 0;
  struct rusage usage_ {};
  Clock::time_point started_{}, ended_{};
  TerminalScreen screen_;
};

}  // namespace bench
