// The terminal host as a job of a shell: Ctrl-Z stops it, `fg` brings it
// back; and what the terminal type and ESCDELAY change. A small shell runs on
// a new pseudo-terminal and starts the job in its own process group, in the
// foreground, as a shell with job control does; it reports each stop of the
// job, with the terminal's modes at that moment, and the job's end.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/terminal/terminal_host.h"
#include "platform/terminal/pty_child.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using pty_test::SameModes;
using Screen = pty_test::TestScreen;

void Say(int fd, const std::string& line) {
  std::string text = line + "\n";
  ssize_t ignored = ::write(fd, text.data(), text.size());
  (void)ignored;
}

// The job's body gets the report pipe, to say what it did.
using JobBody = std::function<void(int report)>;

class ShellWithJob {
 public:
  explicit ShellWithJob(const JobBody& body) {
    int report[2], control[2];
    if (::pipe(report) != 0 || ::pipe(control) != 0) throw std::runtime_error("pipe");
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    shell_ = ::forkpty(&master_, nullptr, nullptr, &ws);
    if (shell_ < 0) throw std::runtime_error("forkpty");
    if (shell_ == 0) {
      ::close(report[0]);
      ::close(control[1]);
      ::setenv("TERM", "xterm-256color", 1);
      RunShell(body, report[1], control[0]);
    }
    ::close(report[1]);
    ::close(control[0]);
    report_ = report[0];
    control_ = control[1];
  }

  ~ShellWithJob() {
    ::kill(shell_, SIGKILL);
    ::waitpid(shell_, nullptr, 0);
    for (int fd : {master_, report_, control_}) ::close(fd);
  }

  void Type(const std::string& bytes) {
    ssize_t ignored = ::write(master_, bytes.data(), bytes.size());
    (void)ignored;
  }

  // Reads the terminal until `text` has come after position `from`.
  bool WaitForOutput(const std::string& text, std::size_t from = 0) {
    auto end = Clock::now() + 5s;
    while (output_.find(text, from) == std::string::npos) {
      if (Clock::now() > end) return false;
      ReadTerminal(20);
    }
    return true;
  }

  // The next line the shell or the job reported ("" after 5 s without one).
  std::string NextReport() {
    auto end = Clock::now() + 5s;
    for (;;) {
      if (std::size_t eol = reports_.find('\n'); eol != std::string::npos) {
        std::string line = reports_.substr(0, eol);
        reports_.erase(0, eol + 1);
        return line;
      }
      if (Clock::now() > end) return "";
      ReadTerminal(10);
      struct pollfd p {report_, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) {
        char buf[256];
        ssize_t n = ::read(report_, buf, sizeof buf);
        if (n > 0) reports_.append(buf, static_cast<std::size_t>(n));
      }
    }
  }

  // `fg`: the shell gives the terminal back to the stopped job and continues it.
  void Continue() {
    char c = 'c';
    ssize_t ignored = ::write(control_, &c, 1);
    (void)ignored;
  }

  const std::string& output() const { return output_; }

 private:
  [[noreturn]] static void RunShell(const JobBody& body, int report, int control) {
    termios before {};
    ::tcgetattr(0, &before);
    ::signal(SIGTTOU, SIG_IGN);  // the shell takes the terminal back while in the background
    pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      ::tcsetpgrp(0, ::getpid());
      ::signal(SIGTTOU, SIG_DFL);
      body(report);
      ::_exit(0);
    }
    ::setpgid(job, job);
    ::tcsetpgrp(0, job);
    for (;;) {
      int status = 0;
      if (::waitpid(job, &status, WUNTRACED) < 0) ::_exit(1);
      if (!WIFSTOPPED(status)) {
        Say(report, WIFEXITED(status) ? "exited " + std::to_string(WEXITSTATUS(status)) : "killed");
        ::_exit(0);
      }
      ::tcsetpgrp(0, ::getpid());
      termios now {};
      ::tcgetattr(0, &now);
      Say(report, SameModes(before, now) ? "stopped, the shell's modes" : "stopped, other modes");
      char c;
      if (::read(control, &c, 1) != 1) ::_exit(1);
      ::tcsetpgrp(0, job);
      ::kill(-job, SIGCONT);
    }
  }

  void ReadTerminal(int ms) {
    struct pollfd p {master_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return;
    char buf[4096];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) output_.append(buf, static_cast<std::size_t>(n));
  }

  pid_t shell_ = -1;
  int master_ = -1;
  int report_ = -1;
  int control_ = -1;
  std::string output_;
  std::string reports_;
};

std::string Keys(Keyboard& keyboard) {
  std::string s;
  while (!keyboard.Empty()) {
    KeyStroke k = keyboard.Pop();
    if (!s.empty()) s += ' ';
    s += std::to_string(k.ascii);
    s += '/';
    s += std::to_string(k.scan);
  }
  return s;
}

// Ctrl-Z typed while the program works (showing progress, polling the
// clock, as while a file is rewritten) stops the job only when the work is
// done and the program waits for a key; the shell then has its own terminal
// modes, and after `fg` the screen is drawn again and keys work.
TEST(JobControlTest, CtrlZStopsTheJobAtItsNextWaitAndFgBringsTheScreenBack) {
  ShellWithJob shell([](int report) {
    auto host = TerminalHost::Open();
    Screen screen("JOB SCREEN");
    host->Present(screen.View());
    Keyboard keyboard;
    host->WaitForInput(keyboard);  // the test's "w" starts the work
    keyboard.Pop();
    for (auto end = Clock::now() + 300ms; Clock::now() < end;) {
      host->Changed(screen.View(), keyboard);
      host->Spin(keyboard);
    }
    Say(report, "work done");
    host->WaitForInput(keyboard);
    Say(report, "keys " + Keys(keyboard));
    host->Finish(screen.View());
  });
  ASSERT_TRUE(shell.WaitForOutput("JOB SCREEN")) << shell.output();
  shell.Type("w");
  std::this_thread::sleep_for(50ms);
  std::size_t before_stop = shell.output().size();
  shell.Type("\x1a");
  EXPECT_EQ(shell.NextReport(), "work done");
  EXPECT_EQ(shell.NextReport(), "stopped, the shell's modes");
  // The report can come before the terminal's bytes are read: they are waited for.
  EXPECT_TRUE(shell.WaitForOutput("\x1b[?1049l", before_stop)) << "the normal screen is back";

  std::size_t after_stop = shell.output().size();
  shell.Continue();
  ASSERT_TRUE(shell.WaitForOutput("JOB SCREEN", after_stop)) << shell.output().substr(after_stop);
  EXPECT_TRUE(shell.WaitForOutput("\x1b[?1049h", after_stop)) << "the program's screen again";
  shell.Type("q");
  EXPECT_EQ(shell.NextReport(), "keys 113/16");
  EXPECT_EQ(shell.NextReport(), "exited 0");
}

// On a BBS terminal the stop hands back the terminal without DoorWay mode
// (the shell reads plain keys), and `fg` turns it on again with the screen
// drawn anew; keys are a BBS terminal's before and after.
TEST(JobControlTest, ABbsTerminalLeavesDoorWayModeWhileStopped) {
  ShellWithJob shell([](int report) {
    ::setenv("TERM", "syncterm", 1);
    auto host = TerminalHost::Open();
    Screen screen("BBS JOB");
    host->Present(screen.View());
    Keyboard keyboard;
    host->WaitForInput(keyboard);  // DoorWay's Up, then Ctrl-Z
    Say(report, "keys " + Keys(keyboard));
    host->WaitForInput(keyboard);
    Say(report, "keys " + Keys(keyboard));
    host->Finish(screen.View());
  });
  ASSERT_TRUE(shell.WaitForOutput("BBS JOB")) << shell.output();
  const std::string doorway_on = "\x1b[=255h", doorway_off = "\x1b[=255l";
  std::size_t before_stop = shell.output().size();
  shell.Type(std::string("\0\x48\x1a", 3));
  EXPECT_EQ(shell.NextReport(), "keys 0/72");
  EXPECT_EQ(shell.NextReport(), "stopped, the shell's modes");
  EXPECT_TRUE(shell.WaitForOutput(doorway_off, before_stop)) << "DoorWay off for the shell";
  std::size_t after_stop = shell.output().size();
  shell.Continue();
  ASSERT_TRUE(shell.WaitForOutput("BBS JOB", after_stop)) << shell.output().substr(after_stop);
  EXPECT_TRUE(shell.WaitForOutput(doorway_on, after_stop)) << "DoorWay on again";
  shell.Type(std::string("\0\x50", 2));
  EXPECT_EQ(shell.NextReport(), "keys 0/80");
  EXPECT_EQ(shell.NextReport(), "exited 0");
}

// A stop sent from outside (kill -TSTP) is taken the same way.
TEST(JobControlTest, AStopSignalFromOutsideHandsTheTerminalBackFirst) {
  ShellWithJob shell([](int report) {
    auto host = TerminalHost::Open();
    Screen screen("SIGNALLED");
    host->Present(screen.View());
    ::kill(::getpid(), SIGTSTP);
    Keyboard keyboard;
    host->WaitForInput(keyboard);
    Say(report, "keys " + Keys(keyboard));
    host->Finish(screen.View());
  });
  ASSERT_TRUE(shell.WaitForOutput("SIGNALLED")) << shell.output();
  EXPECT_EQ(shell.NextReport(), "stopped, the shell's modes");
  std::size_t mark = shell.output().size();
  shell.Continue();
  ASSERT_TRUE(shell.WaitForOutput("SIGNALLED", mark));
  shell.Type("x");
  EXPECT_EQ(shell.NextReport(), "keys 120/45");
  EXPECT_EQ(shell.NextReport(), "exited 0");
}

// ESCDELAY sets how long Esc waits for the rest of a sequence: an arrow
// key's bytes 100 ms apart are Esc, '[' and 'A' by default, Up with
// ESCDELAY=300; a lone Esc is still Esc.
TEST(JobControlTest, EscDelaySetsTheEscTimeout) {
  const struct {
    const char* escdelay;
    std::string keys;
  } cases[] = {
      {nullptr, "27/1 91/26 65/30 27/1 113/16"},
      {"300", "0/72 27/1 113/16"},
  };
  for (const auto& c : cases) {
    ShellWithJob shell([&c](int report) {
      if (c.escdelay) ::setenv("ESCDELAY", c.escdelay, 1);
      auto host = TerminalHost::Open();
      Screen screen("ESCDELAY");
      host->Present(screen.View());
      Keyboard keyboard;
      std::string keys;
      while (keys.find("/16") == std::string::npos) {  // until the "q" that ends each part
        host->WaitForInput(keyboard);
        if (!keys.empty()) keys += ' ';
        keys += Keys(keyboard);
      }
      Say(report, keys);
      host->Finish(screen.View());
    });
    ASSERT_TRUE(shell.WaitForOutput("ESCDELAY")) << shell.output();
    shell.Type("\x1b");
    std::this_thread::sleep_for(100ms);
    shell.Type("[A");
    std::this_thread::sleep_for(400ms);
    shell.Type("\x1b");
    std::this_thread::sleep_for(400ms);
    shell.Type("q");
    std::string keys = shell.NextReport();
    EXPECT_EQ(keys, c.keys) << "ESCDELAY=" << (c.escdelay ? c.escdelay : "(unset)");
  }
}

// A terminal that cannot place the cursor is refused with a message, and
// its modes are not touched.
TEST(JobControlTest, ATerminalWithoutCursorAddressingIsRefused) {
  ShellWithJob shell([](int report) {
    ::setenv("TERM", "dumb", 1);
    termios before {};
    ::tcgetattr(0, &before);
    try {
      auto host = TerminalHost::Open();
      Say(report, "opened");
    } catch (const std::runtime_error& e) {
      termios after {};
      ::tcgetattr(0, &after);
      Say(report, std::string(e.what()) + (SameModes(before, after) ? " | modes untouched" : " | modes changed"));
    }
  });
  std::string line = shell.NextReport();
  EXPECT_NE(line.find("the terminal type \"dumb\" cannot place the cursor"), std::string::npos) << line;
  EXPECT_NE(line.find("| modes untouched"), std::string::npos) << line;
  EXPECT_EQ(shell.output(), "");
}

}  // namespace
}  // namespace platform
