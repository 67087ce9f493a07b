// The real varnek on a BBS terminal: the binary runs on a pseudo-terminal
// with TERM=syncterm and no terminfo entry, the test types DoorWay keys
// (NUL and scan code) as SyncTERM sends them, and a referee with such a
// terminal's rules (bbs_referee.h) reads the raw bytes it writes. After each
// key the referee's screen must be, cell for cell, the screen of the same
// run on the scripted console: each character as its code page 437 byte
// (the program's own glyphs as their look-alikes), each attribute as it is.
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "demo_board.h"
#include "main_loop/main_loop.h"
#include "platform/console/cp437.h"
#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"
#include "platform/terminal/ansi_bbs.h"
#include "platform/terminal/bbs_referee.h"
#include "platform/terminal/pty_child.h"
#include "platform/terminal/render.h"

namespace platform {
namespace {

using namespace pty_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using referee::AnsiBbsTerminal;

// ---- The referee's own rules -------------------------------------------------

TEST(BbsRefereeTest, WrapsAtOnceAndDrawsEveryByteButTheSevenThatAct) {
  AnsiBbsTerminal t;
  t.Feed(std::string(80, 'x') + "y");  // column 80 written: the next row at once
  EXPECT_EQ(t.Char(1, 0), 'y');
  t.Feed("\x1b[3;1H\x0b\x0c\x18\x1a\x7f\xff");  // glyphs all: VT, FF, CAN, SUB, DEL, 255
  const std::uint8_t glyphs[] = {0x0B, 0x0C, 0x18, 0x1A, 0x7F, 0xFF};
  for (int column = 0; column < 6; ++column) EXPECT_EQ(t.Char(2, column), glyphs[column]) << column;
  t.Feed("\x1b[4;1Hab\bc\rd\te");  // BS, CR and HT move
  EXPECT_EQ(std::string({static_cast<char>(t.Char(3, 0)), static_cast<char>(t.Char(3, 1))}), "dc");
  EXPECT_EQ(t.Char(3, 8), 'e');
  t.Feed("\x1b[0;1;5;31;44mZ");  // light red on blue, blinking
  EXPECT_EQ(t.Attribute(3, 9), 0x9C);
  EXPECT_EQ(t.scrolls(), 0);
  t.Feed("\x1b[25;80HQ");  // the bottom-right cell scrolls
  EXPECT_EQ(t.scrolls(), 1);
  EXPECT_EQ(t.Char(23, 79), 'Q');
  EXPECT_TRUE(t.faults().empty());
  t.Feed(std::string("\x1b[?1049h\x1b(B\0", 12));
  EXPECT_EQ(t.faults().size(), 3u);
}

// ---- The run -----------------------------------------------------------------

// What the terminal must show for one screen of the scripted console.
struct Expected {
  std::array<std::uint8_t, kColumns * kRows> chars{};
  std::array<std::uint8_t, kColumns * kRows> attributes{};
  std::array<bool, kColumns * kRows> marker{};  // a frame of the list's pulsing marker
  bool cursor_visible = false;
};

Expected ExpectedOf(const ScreenView& view) {
  Expected e;
  for (int i = 0; i < kColumns * kRows; ++i) {
    const std::uint8_t code = view.cells[2 * i];
    const bool standard = view.standard_glyph == nullptr || (*view.standard_glyph)[code];
    std::string byte;
    terminal::AppendGlyph(terminal::GlyphFor(code, standard, terminal::GlyphSet::kCp437), terminal::Charset::kCp437,
                          byte);
    e.chars[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(byte[0]);
    e.attributes[static_cast<std::size_t>(i)] = view.cells[2 * i + 1];
    e.marker[static_cast<std::size_t>(i)] = !standard && code >= 167 && code <= 170;
  }
  e.cursor_visible = view.cursor_visible;
  return e;
}

// The scripted console, keeping the last screen shown while each number of
// keys was left to come: the screen each key of the script meets.
class ScreenPerKeyHost : public ScriptedHost {
 public:
  using ScriptedHost::ScriptedHost;
  void Present(const ScreenView& screen) override {
    ScriptedHost::Present(screen);
    before_key[KeysLeft()] = ExpectedOf(screen);
  }
  std::map<std::size_t, Expected> before_key;
};

constexpr std::uint8_t kDash = 196;
const std::uint8_t kMarkerFrames[] = {250, 249, 'o', 'O'};

bool IsMarkerFrame(std::uint8_t byte) {
  for (std::uint8_t f : kMarkerFrames)
    if (f == byte) return true;
  return false;
}

std::string Utf8Row(const std::function<std::uint8_t(int)>& byte_at) {
  std::string row;
  for (int column = 0; column < kColumns; ++column) AppendUtf8(Cp437ToUnicode(byte_at(column)), row);
  return row;
}

// Where the terminal does not show `want`: both screens as text, row by
// row where they differ; empty where it does. The marker may show any of
// its frames, and on the form's key row the moving dash may be anywhere. The
// bottom-right cell, which such a terminal cannot be written without
// scrolling, stays blank.
std::string Differences(const AnsiBbsTerminal& t, const Expected& want, bool moving_dash) {
  std::string report;
  for (int row = 0; row < kRows; ++row) {
    bool same = true;
    for (int column = 0; column < kColumns; ++column) {
      const auto i = static_cast<std::size_t>(row * kColumns + column);
      const std::uint8_t got = t.Char(row, column);
      if (row == kRows - 1 && column == kColumns - 1) {
        same = same && got == ' ';
      } else if (want.marker[i]) {
        same = same && IsMarkerFrame(got) && t.Attribute(row, column) == want.attributes[i];
      } else if (moving_dash && row == kRows - 1 && (want.chars[i] == kDash || want.chars[i] == ' ')) {
        same = same && (got == kDash || got == ' ');
      } else {
        same = same && got == want.chars[i] && t.Attribute(row, column) == want.attributes[i];
      }
    }
    if (same) continue;
    report += "row " + std::to_string(row + 1) + "\n  terminal: " + Utf8Row([&](int c) { return t.Char(row, c); }) +
              "\n  scripted: " +
              Utf8Row([&](int c) { return want.chars[static_cast<std::size_t>(row * kColumns + c)]; }) +
              "\n  attributes differ in columns";
    for (int column = 0; column < kColumns; ++column)
      if (t.Attribute(row, column) != want.attributes[static_cast<std::size_t>(row * kColumns + column)])
        report += " " + std::to_string(column + 1);
    report += "\n";
  }
  if (t.cursor_visible() != want.cursor_visible) report += "the cursor's visibility differs\n";
  return report;
}

std::string Nul(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

class BbsRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("varnek-bbs-run-" + std::to_string(::getpid()));
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

// The list, a record deleted with Alt-D, the record screen, a form and
// back, each key as SyncTERM sends it in DoorWay mode.
TEST_F(BbsRunTest, TheListAndTheRecordOnSyncTermAreTheScriptedConsolesCellForCell) {
  const struct {
    const char* what;
    std::string sent;  // as SyncTERM sends the key in DoorWay mode
    KeyStroke key;     // as the PC has it
    bool form = false;  // the key comes while the form's dash moves on row 25
  } steps[] = {
      {"Down", Nul(0x50), {0, 80}},
      {"Alt-D", Nul(0x20), {0, 0x20}},
      {"Enter", "\r", {13, 0x1C}},
      {"F1", Nul(0x3B), {0, 59}},
      {"Space ends the form", " ", {' ', 0x39}, true},
      {"Esc back to the list", "\x1b", {27, 0x01}},
      {"Esc ends the run", "\x1b", {27, 0x01}},
  };
  const std::map<std::string, std::string> environment = {
      {"TERM", "syncterm"}, {"TERMINFO", "/nonexistent"}, {"TERMINFO_DIRS", "/nonexistent"},
      {"PATH", "/usr/bin:/bin"}, {"LANG", "C"}};

  // The scripted console: the keys two virtual seconds apart, so that the
  // marker pulses between them.
  const fs::path scripted_board = root_ / "scripted";
  demo::MakeDemoBoard(scripted_board);
  std::vector<ScriptedKey> script;
  for (std::size_t i = 0; i < std::size(steps); ++i)
    script.push_back(ScriptedKey{steps[i].key, static_cast<std::uint32_t>(2000 * (i + 1))});
  ScreenPerKeyHost scripted(script);
  RunOptions options;
  options.directory = scripted_board.string();
  options.environment = environment;
  Pc pc(scripted, options);
  ASSERT_EQ(pc.Run([](Pc& p) { varnek::RunVarnek(p); }), 0);

  // The real program on the pty.
  const fs::path board = root_ / "terminal";
  demo::MakeDemoBoard(board);
  PtyChild child([&] {
    std::vector<std::string> env;
    for (const auto& [name, value] : environment) env.push_back(name + "=" + value);
    std::vector<char*> envp, argv;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = VARNEK_BINARY, dir = board.string();
    argv = {program.data(), dir.data(), nullptr};
    ::execve(program.c_str(), argv.data(), envp.data());
    return std::string("cannot run ") + program;
  });
  AnsiBbsTerminal terminal;
  std::size_t fed = 0;
  auto shows = [&](const Expected& want, bool form) {
    terminal.Feed(std::string_view(child.output()).substr(fed));
    fed = child.output().size();
    return Differences(terminal, want, form).empty();
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Expected& want = scripted.before_key.at(std::size(steps) - i);
    ASSERT_TRUE(child.ReadUntil([&] { return shows(want, steps[i].form); }, 10s))
        << "before " << steps[i].what << ":\n" << Differences(terminal, want, steps[i].form);
    EXPECT_TRUE(terminal.doorway()) << "DoorWay mode is on while the program runs";
    child.Type(steps[i].sent);
  }
  const int status = child.Wait(10s);
  terminal.Feed(std::string_view(child.output()).substr(fed));
  ASSERT_TRUE(WIFEXITED(status)) << status << " " << child.Report();
  EXPECT_EQ(WEXITSTATUS(status), 0) << child.Report();

  EXPECT_EQ(terminal.faults(), std::vector<std::string>{}) << "bytes no BBS terminal takes";
  EXPECT_EQ(terminal.scrolls(), 0);
  EXPECT_FALSE(terminal.doorway()) << "DoorWay mode off at the end";
  EXPECT_TRUE(terminal.cursor_visible());
  // Alt-D deleted the same record in both boards.
  EXPECT_EQ(demo::ReadFileBytes(board / "RECORDS.DAT"), demo::ReadFileBytes(scripted_board / "RECORDS.DAT"));
  EXPECT_EQ(fs::file_size(board / "RECORDS.DAT"), 44u * demo::kFormRecordSize);
}

}  // namespace
}  // namespace platform
