// The terminal host on a BBS terminal (SyncTERM, ANSI.SYS): on a real
// pseudo-terminal, with no terminfo entry for the type, the screen in code
// page 437 bytes, DoorWay mode for the run, and everything put back after.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/terminal/ansi_bbs.h"
#include "platform/terminal/pty_child.h"
#include "platform/terminal/terminal_host.h"

namespace platform {
namespace {

using namespace pty_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// No terminfo entry is found for any type: the BBS terminal needs none.
void WithoutTerminfo() {
  ::setenv("TERMINFO", "/nonexistent", 1);
  ::setenv("TERMINFO_DIRS", "/nonexistent", 1);
}

// Code page 437: a frame, é, the custom font's marker frame 168.
TestScreen BbsScreen() {
  TestScreen screen("\xc9\xcd\xbb BBS \x82 ");
  screen.cells[2 * 10] = 168;
  screen.standard[168] = false;
  return screen;
}

// Each way of asking for a BBS terminal: its own TERM, VARNEK_CHARSET, or
// --charset whatever TERM says. DoorWay's keys (NUL and scan code), a code
// page 437 character and SyncTERM's own codes give the PC's keys; the
// screen goes out as code page 437 bytes (no UTF-8, no ncurses), on a
// terminal that reports no size (80x25 is taken); at the end DoorWay mode
// is off, the cursor shown, the modes as they were, and the last screen
// stays in code page 437.
TEST(BbsTerminalTest, EachWayOfAskingRunsInCodePage437WithDoorWayKeys) {
  const struct {
    const char* term;
    const char* environment;
    ConsoleCharset asked;
  } cases[] = {
      {"syncterm", nullptr, ConsoleCharset::kDefault},
      {"ansi-bbs", nullptr, ConsoleCharset::kDefault},
      {"vt100", "cp437", ConsoleCharset::kDefault},
      {"xterm-256color", nullptr, ConsoleCharset::kCp437},
  };
  for (const auto& c : cases) {
    PtyChild child(
        [&c] {
          ::setenv("TERM", c.term, 1);
          if (c.environment) ::setenv("VARNEK_CHARSET", c.environment, 1);
          WithoutTerminfo();
          termios before {};
          ::tcgetattr(0, &before);
          std::string result;
          {
            ConsoleSettings settings;
            settings.charset = c.asked;
            auto host = TerminalHost::Open(settings);
            TestScreen screen = BbsScreen();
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
          return result + (SameModes(before, after) ? "| modes restored" : "| modes changed");
        },
        0, 0);
    ASSERT_TRUE(child.WaitForOutput(" BBS ")) << c.term << ": " << child.output();
    std::size_t shown = child.output().size();
    child.Type(std::string("\0\x48\0\x20", 4));  // DoorWay's Up and Alt-D
    child.Type("\x82\x7f\x1b[K\x1b[V");           // é, Delete, End, PgUp
    std::this_thread::sleep_for(50ms);
    child.Type("\x03");
    int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << c.term << " status " << status << " report " << child.Report();
    EXPECT_EQ(child.Report(), "0/72 0/32 130/0 0/83 0/79 0/73 Break| modes restored") << c.term;

    const std::string& out = child.output();
    EXPECT_EQ(out.rfind(terminal::kDoorWayOn, 0), 0u) << c.term << ": DoorWay mode first";
    EXPECT_NE(out.find("\xc9\xcd\xbb BBS \x82"), std::string::npos) << c.term << ": " << out;
    EXPECT_NE(out.find('\xf9'), std::string::npos) << c.term << ": marker frame 168 as 249";
    EXPECT_EQ(out.find('\xe2'), std::string::npos) << c.term << ": no UTF-8";
    EXPECT_EQ(out.find("1049"), std::string::npos) << c.term << ": no alternate screen";
    EXPECT_EQ(out.find("columns and"), std::string::npos) << c.term << ": no size notice at 0x0";
    const std::size_t off = out.find(terminal::kDoorWayOff, shown);
    ASSERT_NE(off, std::string::npos) << c.term;
    EXPECT_NE(out.rfind(terminal::kAnsiBbsShowCursor), std::string::npos) << c.term;
    EXPECT_NE(out.find("\xc9\xcd\xbb BBS \x82 \xf9\r\n", off), std::string::npos) << c.term << ": the last screen";
  }
}

// SyncTERM's status line takes one of its 25 rows: the size notice says so
// in plain ASCII until the 25th row is there.
TEST(BbsTerminalTest, TwentyFourRowsGetTheSizeNotice) {
  PtyChild child(
      [] {
        ::setenv("TERM", "syncterm", 1);
        WithoutTerminfo();
        return ShowAndTakeKeys(BbsScreen());
      },
      24, 80);
  ASSERT_TRUE(child.WaitForOutput("columns and 24 rows")) << child.output();
  EXPECT_EQ(child.output().find(" BBS "), std::string::npos);
  std::size_t mark = child.output().size();
  child.Resize(25, 80);
  ASSERT_TRUE(child.WaitForOutput(" BBS ", mark)) << child.output().substr(mark);
  child.Type("q");
  int status = child.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(child.Report(), "113/16 ");
}

TEST(BbsTerminalTest, AFatalSignalPutsTheTerminalBack) {
  PtyChild child([] {
    ::setenv("TERM", "syncterm", 1);
    WithoutTerminfo();
    auto host = TerminalHost::Open();
    TestScreen screen = BbsScreen();
    host->Present(screen.View());
    Keyboard keyboard;
    host->WaitForInput(keyboard);
    ::raise(SIGTERM);
    return std::string("survived");
  });
  ASSERT_TRUE(child.WaitForOutput(" BBS ")) << child.output();
  std::size_t mark = child.output().size();
  child.Type("x");
  int status = child.Wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(child.Report(), "");
  const std::string after = child.output().substr(mark);
  EXPECT_NE(after.find(terminal::kDoorWayOff), std::string::npos) << after;
  EXPECT_NE(after.find(terminal::kAnsiBbsShowCursor), std::string::npos) << after;
  termios modes {};
  ::tcgetattr(child.slave(), &modes);
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), tcflag_t{ICANON | ECHO | ISIG});
}

// A terminfo entry of its own for "syncterm", as a SysOp may have made.
std::string TerminfoWithSyncterm() {
  const fs::path dir = fs::temp_directory_path() / ("varnek-terminfo-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path source = dir / "syncterm.src";
  std::ofstream(source) << "syncterm|SyncTERM as the test describes it,\n\tuse=ansi,\n";
  const std::string command = "tic -o '" + dir.string() + "' '" + source.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  return dir.string();
}

// --charset utf-8 keeps terminfo, ncurses and UTF-8 for TERM=syncterm, with
// xterm's key table (7Fh is Backspace) and no DoorWay mode.
TEST(BbsTerminalTest, CharsetUtf8KeepsTerminfoAndUtf8) {
  const std::string terminfo = TerminfoWithSyncterm();
  if (terminfo.empty()) GTEST_SKIP() << "tic cannot make a terminfo entry here";
  PtyChild child([&terminfo] {
    ::setenv("TERM", "syncterm", 1);
    ::setenv("TERMINFO", terminfo.c_str(), 1);
    ConsoleSettings settings;
    settings.charset = ConsoleCharset::kUtf8;
    return ShowAndTakeKeys(BbsScreen(), settings);
  });
  ASSERT_TRUE(child.WaitForOutput(" BBS ")) << child.output();
  child.Type("\x7f");
  int status = child.Wait();
  fs::remove_all(terminfo);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(child.Report(), "8/14 ");
  const std::string& out = child.output();
  EXPECT_NE(out.find("\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 BBS \xc3\xa9 \xe2\x97\xa6"), std::string::npos) << out;
  EXPECT_EQ(out.find(terminal::kDoorWayOn), std::string::npos);
}

}  // namespace
}  // namespace platform
