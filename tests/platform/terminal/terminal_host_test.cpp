// The terminal host on a real pseudo-terminal: a child process runs the host
// with the pty as its controlling terminal, the test types into the pty and
// reads what the host sent.
#include "platform/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/terminal/pty_child.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

using namespace pty_test;

TEST(TerminalHostTest, KeysFromTheTerminalAndTheScreenLeftReadable) {
  PtyChild child([] {
    termios before {};
    ::tcgetattr(0, &before);
    std::string result;
    {
      auto host = TerminalHost::Open();
      TestScreen screen("HELLO from the host");
      host->Present(screen.View());
      Keyboard keyboard;
      while (!keyboard.BreakRequested()) {
        host->WaitForInput(keyboard);
        result += Describe(keyboard);
      }
      host->Finish(screen.View());
    }
    termios after {};
    ::tcgetattr(0, &after);
    struct sigaction term {};
    ::sigaction(SIGTERM, nullptr, &term);
    return result + (SameModes(before, after) ? " | modes restored" : " | modes changed") +
           (term.sa_handler == SIG_DFL ? " | handlers restored" : " | handlers left");
  });
  ASSERT_TRUE(child.WaitForOutput("HELLO")) << child.output();
  child.Type("a\x1b[A\x1b" "d");
  std::this_thread::sleep_for(100ms);
  child.Type("\x1b");  // a lone ESC: Esc after the timeout
  std::this_thread::sleep_for(100ms);
  child.Type("\x1b[1;5");  // a sequence split across two writes
  std::this_thread::sleep_for(2ms);
  child.Type("H\x03");
  int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status << " report " << child.Report();
  EXPECT_EQ(child.Report(), "97/30 0/72 0/32 27/1 0/119 Break | modes restored | handlers restored");

  // After the alternate screen is left, the final screen is printed as text.
  const std::string& out = child.output();
  std::size_t left = out.rfind("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos) << out;
  EXPECT_NE(out.find("HELLO from the host\r\n", left), std::string::npos) << out.substr(left);
}

// A paste comes faster than any program reads: the keys the 15-key buffer
// has no room for wait in the host and none is lost.
TEST(TerminalHostTest, APasteLongerThanTheKeyboardBufferLosesNoKey) {
  PtyChild child([] {
    std::string result;
    auto host = TerminalHost::Open();
    TestScreen screen("ready");
    host->Present(screen.View());
    Keyboard keyboard;
    host->WaitForInput(keyboard);
    host->Sleep(200, keyboard);  // the whole paste has arrived meanwhile
    result += std::to_string(keyboard.Count()) + ":";
    while (result.size() < 3 + 40) {
      host->WaitForInput(keyboard);
      while (!keyboard.Empty()) result += static_cast<char>(keyboard.Pop().ascii);
    }
    host->Finish(screen.View());
    return result;
  });
  ASSERT_TRUE(child.WaitForOutput("ready")) << child.output();
  child.Type("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
  int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(child.Report(), "15:abcdefghijklmnopqrstuvwxyz0123456789ABCD");
}

// Only what changed goes to the terminal: one changed cell costs a cursor
// move, its colours and the character (and ncurses' attribute reset), not a
// screen.
TEST(TerminalHostTest, AChangedCellSendsOnlyThatCell) {
  PtyChild child([] {
    auto host = TerminalHost::Open();
    TestScreen screen("MARKER");
    screen.standard[168] = false;  // the custom font: 168 is a marker frame
    host->Present(screen.View());
    Keyboard keyboard;
    host->WaitForInput(keyboard);
    keyboard.Pop();
    screen.cells[2 * (12 * kColumns + 40)] = 168;
    host->Present(screen.View());
    host->Present(screen.View());  // nothing changed: nothing sent
    host->WaitForInput(keyboard);
    host->Finish(screen.View());
    return std::string("done");
  });
  ASSERT_TRUE(child.WaitForOutput("MARKER")) << child.output();
  std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(child.WaitForOutput("MARKER"));
  std::size_t mark = child.output().size();
  child.Type("x");
  const std::string ring = "\xe2\x97\xa6";  // the look-alike of 168
  ASSERT_TRUE(child.WaitForOutput(ring, mark)) << child.output().substr(mark);
  std::this_thread::sleep_for(50ms);
  child.WaitForOutput("never", mark, 50ms);
  std::string sent = child.output().substr(mark);
  EXPECT_LT(sent.size(), 80u) << sent;
  child.Type("q");
  int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(child.Report(), "done");
}

TEST(TerminalHostTest, TooSmallTerminalGetsANoticeUntilItIsLargeEnough) {
  PtyChild child(
      [] {
        return ShowAndTakeKeys(TestScreen("THE SCREEN"));
      },
      20, 60);
  ASSERT_TRUE(child.WaitForOutput("at least 80 columns and 25 rows")) << child.output();
  ASSERT_TRUE(child.WaitForOutput("60 columns and 20 rows")) << child.output();
  EXPECT_EQ(child.output().find("THE SCREEN"), std::string::npos);
  std::size_t mark = child.output().size();
  child.Resize(25, 80);
  ASSERT_TRUE(child.WaitForOutput("THE SCREEN", mark)) << child.output().substr(mark);
  child.Type("q");
  int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(child.Report(), "113/16 ");
}

// Behind the notice no key reaches the program, only Ctrl-C; once the window
// is large enough the screen comes back as it was and keys count again.
TEST(TerminalHostTest, KeysBehindTheSizeNoticeAreDropped) {
  PtyChild child(
      [] {
        auto host = TerminalHost::Open();
        TestScreen screen("THE SCREEN");
        host->Present(screen.View());
        Keyboard keyboard;
        std::string keys;
        while (!keyboard.BreakRequested()) {
          host->WaitForInput(keyboard);
          keys += Describe(keyboard);
        }
        host->Finish(screen.View());
        return keys;
      },
      24, 80);
  ASSERT_TRUE(child.WaitForOutput("columns and 24 rows")) << child.output();
  child.Type("\x1b" "dabc\x1b[B\r");  // Alt-D, letters, Down, Enter: all dropped
  std::this_thread::sleep_for(150ms);
  std::size_t mark = child.output().size();
  child.Resize(25, 80);
  ASSERT_TRUE(child.WaitForOutput("THE SCREEN", mark)) << child.output().substr(mark);
  child.Type("q");
  std::this_thread::sleep_for(150ms);
  mark = child.output().size();
  child.Resize(24, 80);
  ASSERT_TRUE(child.WaitForOutput("columns and 24 rows", mark)) << child.output().substr(mark);
  child.Type("x");
  std::this_thread::sleep_for(150ms);
  child.Type("\x03");
  int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(child.Report(), "113/16 Break");
}

// Ctrl-L after another program wrote to the terminal (as `wall` does): the
// host clears the terminal and sends every row again, and the program gets no
// key of it. Behind the size notice it draws the notice again.
TEST(TerminalHostTest, CtrlLDrawsTheWholeScreenAgainAndIsNoKey) {
  PtyChild child([] {
    auto host = TerminalHost::Open();
    TestScreen screen("THE SCREEN");
    host->Present(screen.View());
    Keyboard keyboard;
    std::string keys;
    while (keys.find("113/16") == std::string::npos) {
      host->WaitForInput(keyboard);
      keys += Describe(keyboard);
    }
    host->Finish(screen.View());
    return keys;
  });
  ASSERT_TRUE(child.WaitForOutput("THE SCREEN")) << child.output();
  const std::string message = "\r\nBroadcast message from root: the board goes down\r\n";
  ASSERT_EQ(::write(child.slave(), message.data(), message.size()), static_cast<ssize_t>(message.size()));
  std::size_t mark = child.output().size();
  child.Type("\x0c");
  ASSERT_TRUE(child.WaitForOutput("THE SCREEN", mark)) << child.output().substr(mark);
  ASSERT_TRUE(child.WaitForOutput("\x1b[25;1H", mark)) << child.output().substr(mark);
  const std::string sent = child.output().substr(mark);
  const std::size_t cleared = sent.find("\x1b[H\x1b[2J");  // xterm's clear
  ASSERT_NE(cleared, std::string::npos) << sent;
  for (int row = 1; row <= kRows; ++row)
    EXPECT_NE(sent.find("\x1b[" + std::to_string(row) + ";1H", cleared), std::string::npos) << "row " << row;

  child.Resize(24, 80);
  ASSERT_TRUE(child.WaitForOutput("columns and 24 rows", mark)) << child.output().substr(mark);
  mark = child.output().size();
  child.Type("\x0c");
  ASSERT_TRUE(child.WaitForOutput("columns and 24 rows", mark)) << "the notice again";
  child.Resize(25, 80);
  ASSERT_TRUE(child.WaitForOutput("THE SCREEN", mark));
  child.Type("q");
  int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(child.Report(), "113/16 ");
}

// xterm is asked to send Alt with a key as ESC and the key (its default
// sends one eight-bit character), its own setting saved at the start and put
// back at the end; other terminals are sent nothing of it.
TEST(TerminalHostTest, XtermSendsAltAsEscapeWhileTheProgramRuns) {
  for (const char* term : {"xterm-256color", "screen-256color"}) {
    PtyChild child([term] {
      ::setenv("TERM", term, 1);
      return ShowAndTakeKeys(TestScreen("RUNNING"));
    });
    ASSERT_TRUE(child.WaitForOutput("RUNNING")) << child.output();
    child.Type("\x1b" "d");
    int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << term << " " << status;
    EXPECT_EQ(child.Report(), "0/32 ") << term;
    const std::string& out = child.output();
    const std::size_t set = out.find("\x1b[?1036s\x1b[?1036h");
    const std::size_t restored = out.find("\x1b[?1036r");
    if (std::string(term).rfind("xterm", 0) == 0) {
      ASSERT_NE(set, std::string::npos) << out;
      EXPECT_LT(set, out.find("RUNNING"));
      ASSERT_NE(restored, std::string::npos) << out;
      EXPECT_GT(restored, out.find("RUNNING"));
      EXPECT_LT(restored, out.rfind("\x1b[?1049l")) << "put back before the normal screen returns";
    } else {
      EXPECT_EQ(out.find("1036"), std::string::npos) << term;
    }
  }
}

// A delay returns after its time, never before, on the host's own clock;
// also once the terminal is given back.
TEST(TerminalHostTest, DelaysLastAtLeastTheirTime) {
  PtyChild child([] {
    auto host = TerminalHost::Open();
    TestScreen screen("DELAYS");
    host->Present(screen.View());
    Keyboard keyboard;
    std::string report;
    auto measure = [&](const char* when) {
      for (std::uint32_t ms : {1u, 11u, 20u, 80u}) {
        for (int i = 0; i < 5; ++i) {
          auto start = std::chrono::steady_clock::now();
          host->Sleep(ms, keyboard);
          auto took = std::chrono::steady_clock::now() - start;
          if (took < std::chrono::milliseconds(ms))
            report += std::string(when) + ": " + std::to_string(ms) + " ms took " +
                      std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(took).count()) +
                      " us; ";
        }
      }
    };
    measure("running");
    host->Finish(screen.View());
    measure("finished");
    return report.empty() ? std::string("ok") : report;
  });
  int status = child.Wait(10s);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(child.Report(), "ok");
}

TEST(TerminalHostTest, AFatalSignalRestoresTheTerminalAndEndsTheProgram) {
  for (int sig : {SIGTERM, SIGSEGV, SIGHUP}) {
    PtyChild child([sig] {
      auto host = TerminalHost::Open();
      TestScreen screen("RUNNING");
      host->Present(screen.View());
      Keyboard keyboard;
      host->WaitForInput(keyboard);  // the test sends a key once it has seen the screen
      ::raise(sig);
      return std::string("survived");
    });
    ASSERT_TRUE(child.WaitForOutput("RUNNING")) << child.output();
    termios during {};
    ::tcgetattr(child.slave(), &during);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    std::size_t mark = child.output().size();
    child.Type("x");
    int status = child.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << " status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(child.Report(), "");
    EXPECT_NE(child.output().find("\x1b[?1049l", mark), std::string::npos) << "signal " << sig;
    EXPECT_NE(child.output().find("\x1b[?1036r", mark), std::string::npos) << "signal " << sig;
    termios after {};
    ::tcgetattr(child.slave(), &after);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), tcflag_t{ICANON | ECHO | ISIG}) << "signal " << sig;
    EXPECT_NE(after.c_iflag & ICRNL, 0u) << "signal " << sig;
  }
}

TEST(TerminalHostTest, AnIgnoredHangupStaysIgnored) {
  PtyChild child([] {
    ::signal(SIGHUP, SIG_IGN);  // as under nohup
    auto host = TerminalHost::Open();
    TestScreen screen("IGNORING");
    host->Present(screen.View());
    ::raise(SIGHUP);
    host->Finish(screen.View());
    return std::string("survived");
  });
  int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(child.Report(), "survived");
}

TEST(TerminalHostTest, WithoutATerminalOpenFailsWithAMessage) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(report[0]);
    ::setsid();  // a new session has no controlling terminal
    std::string result = "opened";
    try {
      auto host = TerminalHost::Open();
    } catch (const std::runtime_error& e) {
      result = e.what();
    }
    ssize_t ignored = ::write(report[1], result.data(), result.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(report[1]);
  std::string result;
  char buf[256];
  ssize_t n;
  while ((n = ::read(report[0], buf, sizeof buf)) > 0) result.append(buf, static_cast<std::size_t>(n));
  ::close(report[0]);
  ::waitpid(pid, nullptr, 0);
  EXPECT_NE(result.find("/dev/tty"), std::string::npos) << result;
  EXPECT_NE(result.find("run varnek in a terminal"), std::string::npos) << result;
}

}  // namespace
}  // namespace platform
