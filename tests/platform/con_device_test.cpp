// The console device with the ANSI driver: what a template written through
// "CON" puts on the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

#include "support/program_run.h"

namespace {

using namespace testing_support;
using platform::Pc;

// Clears the screen white on blue, then writes bytes to "CON".
RunResult ThroughCon(const std::string& bytes) {
  TempDir dir;
  return RunIn(dir, {}, [&](Pc& pc) {
    pc.TextBackground(1);
    pc.TextColor(15);
    pc.ClrScr();
    platform::TextFile con;
    pc.Assign(con, "CON");
    pc.Rewrite(con);
    pc.Write(con, bytes);
    pc.Close(con);
  });
}

std::uint8_t Attr(const RunResult& r, int col, int row) { return r.cells[((row - 1) * 80 + col - 1) * 2 + 1]; }

struct AnsiCase {
  const char* name;
  std::string bytes;
  int row;
  std::string text;                     // the row's text
  std::vector<std::pair<int, int>> attrs;  // (column, attribute) checks on that row
};
void PrintTo(const AnsiCase& c, std::ostream* os) { *os << c.name; }

class Ansi : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(Ansi, DrawsAsTheConsoleDriverWould) {
  const AnsiCase& c = GetParam();
  RunResult r = ThroughCon(c.bytes);
  EXPECT_EQ(r.Row(c.row), c.text) << c.name;
  for (auto [col, attr] : c.attrs) EXPECT_EQ(Attr(r, col, c.row), attr) << c.name << " column " << col;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ansi,
    ::testing::Values(
        AnsiCase{"PlainKeepsTheCellColours", "plain", 1, "plain", {{1, 0x1F}, {6, 0x1F}}},
        AnsiCase{"Colours", "\x1b[1;31mR\x1b[0;44;33mY\x1b[32mG\x1b[5;37;40mB", 1, "RYGB",
                 {{1, 0x0C}, {2, 0x16}, {3, 0x12}, {4, 0x87}}},
        AnsiCase{"ResetIsLightGreyOnBlack", "\x1b[31mx\x1b[my", 1, "xy", {{1, 0x04}, {2, 0x07}}},
        AnsiCase{"BrightAndNormalIntensity", "\x1b[1;34ma\x1b[22mb\x1b[94mc", 1, "abc",
                 {{1, 0x09}, {2, 0x01}, {3, 0x09}}},
        AnsiCase{"Reverse", "\x1b[0;7mr", 1, "r", {{1, 0x70}}},
        AnsiCase{"CursorPosition", "\x1b[3;10Hx\x1b[Hy", 3, "         x", {}},
        AnsiCase{"CursorPositionClampedAndTheLastCellScrolls", "\x1b[99;99Hz", 24, std::string(79, ' ') + "z", {}},
        AnsiCase{"CursorMoves", "\x1b[5;5H\x1b[2Aa\x1b[3Cb\x1b[Bc\x1b[10Dd", 4, "d        c", {}},
        AnsiCase{"SaveRestore", "\x1b[2;3Hab\x1b[s\x1b[20;1Hzz\x1b[ucd", 2, "  abcd", {}},
        AnsiCase{"EraseDisplayHomesAndFills", "junk\x1b[31m\x1b[2Jx", 1, "x", {{1, 0x04}, {40, 0x04}}},
        AnsiCase{"EraseLineFromTheCursor", "abcdef\x1b[1;3H\x1b[K", 1, "ab", {{3, 0x1F}}},
        AnsiCase{"EraseWholeLine", "abcdef\x1b[2K", 1, "", {}},
        AnsiCase{"TabCrLfBackspace", "a\tb\r\nc\x08" "d", 2, "d", {}},
        AnsiCase{"BareLineFeedStartsTheNextLineAtColumn1", "abc\ndef", 2, "def", {}},
        AnsiCase{"NoWrapOverwritesColumn80", "\x1b[?7l\x1b[1;79Habcd\x1b[?7h", 1, std::string(78, ' ') + "ad", {}},
        AnsiCase{"WrapGoesOn", "\x1b[1;79Habc", 2, "c", {}},
        AnsiCase{"UnknownAndUnsafeSequencesAreDropped",
                 "a\x1b[6n\x1b[0;68;\"DIR\";13pb\x1b[=3h\x1b]0;title\x07" "c\x1b" "Zd", 1, "ab]0;titlecZd", {}},
        AnsiCase{"ControlBytesInsideASequenceEndIt", "a\x1b[12\nb", 2, "b", {}},
        // Every move ends at the screen's edge, whatever the wrap mode.
        AnsiCase{"ATabGoesToTheNextStop", "ab\tc\t\td", 1, "ab      c               d", {}},
        AnsiCase{"ATabAtColumn80WrapsToTheNextRow", "\x1b[1;80H\tx", 2, "x", {}},
        AnsiCase{"ATabAtColumn80WithWrapOffStaysThere", "\x1b[?7l\x1b[1;79Hab\tc", 1, std::string(78, ' ') + "ac",
                 {}},
        AnsiCase{"ATabNearColumn80WithWrapOffStaysThere", "\x1b[?7l\x1b[1;74H\t\tc", 1, std::string(79, ' ') + "c",
                 {}},
        // An overlong sequence goes whole, up to its final byte.
        AnsiCase{"AnOverlongSequenceIsDroppedWhole", "a\x1b[" + std::string(100000, '7') + "mb", 1, "ab",
                 {{2, 0x1F}}},
        AnsiCase{"ASequenceOfTheLongestKeptLengthActs", "a\x1b[" + std::string(62, '0') + "31mb", 1, "ab",
                 {{2, 0x04}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Ansi, SequencesSplitAcrossWritesGoOn) {
  TempDir dir;
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    platform::TextFile con;
    pc.Assign(con, "CON");
    pc.Rewrite(con);
    for (const char* part : {"\x1b", "[", "2;", "5", "H", "x"}) pc.Write(con, part);
    pc.Close(con);
  });
  EXPECT_EQ(r.Row(2), "    x");
}

TEST(Ansi, AnOverlongSequenceLeavesNothingOnTheScreen) {
  RunResult r = ThroughCon("\x1b[" + std::string(100000, '7') + "m");
  EXPECT_EQ(r.screen.find_first_not_of(" \n"), std::string::npos) << r.Row(1);
}

// Ctrl-Break is acted on at the next write to "CON", as at any console write.
TEST(Ansi, ABreakIsActedOnAtTheNextWrite) {
  TempDir dir;
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    platform::TextFile con;
    pc.Assign(con, "CON");
    pc.Rewrite(con);
    pc.Write(con, "abc");
    pc.keyboard().RequestBreak();
    pc.Write(con, "never");
  });
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.Row(1), "abc^C");
}

// What one text left set (colours, wrap off, a sequence cut off) does not
// carry into the next open of "CON".
TEST(Ansi, EachOpenStartsTheDeviceAfresh) {
  auto draw = [](Pc& pc, const std::string& bytes) {
    platform::TextFile con;
    pc.Assign(con, "CON");
    pc.Rewrite(con);
    pc.Write(con, bytes);
    pc.Close(con);
  };
  const std::string plain = "\x1b[1;75Hplain text";
  TempDir dir;
  std::vector<std::uint8_t> fresh, after;
  RunIn(dir, {}, [&](Pc& pc) {
    pc.TextBackground(1);
    pc.TextColor(15);
    pc.ClrScr();
    draw(pc, plain);
    fresh.assign(pc.View().cells, pc.View().cells + 4000);
    pc.ClrScr();
    draw(pc, "\x1b[31;44m\x1b[?7lred\x1b[0m\x1b[s\x1b[2;5H\x1b[3");
    pc.ClrScr();
    draw(pc, plain);
    after.assign(pc.View().cells, pc.View().cells + 4000);
  });
  ASSERT_EQ(fresh.size(), 4000u);
  EXPECT_EQ(platform::ScreenText(after.data()), platform::ScreenText(fresh.data()));
  EXPECT_EQ(platform::AttributeText(after.data()), platform::AttributeText(fresh.data()));
}

// A template that ends inside an escape sequence leaves the device half way
// through it; the run-time error report that follows on standard output
// (the same device) is written whole, from its first character.
TEST(Ansi, TheRunTimeErrorReportAfterAHalfSequenceIsWrittenWhole) {
  for (const std::string tail : {"\x1B", "\x1B[", "\x1B[1;3", "\x1B[=7"}) {
    TempDir dir;
    int line = 0;
    RunResult r = RunIn(dir, {}, [&](Pc& pc) {
      platform::TextFile con;
      pc.Assign(con, "CON");
      pc.Rewrite(con);
      pc.Write(con, "form" + tail);
      pc.Close(con);
      platform::File missing;
      pc.Assign(missing, "MISSING.DAT");
      line = __LINE__ + 1;
      pc.Reset(missing, 128);
    });
    EXPECT_EQ(r.exit_code, 2);
    char place[8];
    std::snprintf(place, sizeof place, "%04X.", static_cast<unsigned>(line));
    EXPECT_TRUE(r.Row(1).starts_with("formRuntime error 002 at ")) << r.Row(1);
    EXPECT_TRUE(r.Row(1).ends_with(place)) << r.Row(1);
  }
}

// Real BBS screens, from the directory VARNEK_ANSI_SCREENS names, else from
// ../shared/testdata/ansi beside the tree. They are not in the repository:
// each is its artist's, and their collection gives no licence to copy them.
std::filesystem::path RealScreens() {
  const char* given = std::getenv("VARNEK_ANSI_SCREENS");
  if (given != nullptr && *given != '\0') return given;
  return std::filesystem::path(VARNEK_SOURCE_DIR) / ".." / "shared" / "testdata" / "ansi";
}

TEST(Ansi, TheBoardScreensOfTheTestDataStayInsideTheScreen) {
  const std::filesystem::path data = RealScreens();
  if (!std::filesystem::exists(data)) {
    ASSERT_EQ(std::getenv("VARNEK_ANSI_SCREENS"), nullptr) << "VARNEK_ANSI_SCREENS names no directory: " << data;
    GTEST_SKIP() << "no real BBS screens at " << data.lexically_normal()
                 << ": they are not in the repository (their artists' own, with no licence to copy them);"
                 << " set VARNEK_ANSI_SCREENS to a directory of .ans screens to run this test";
  }
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(data)) {
    if (e.path().extension() != ".ans") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes = bytes.substr(0, bytes.find('\x1a'));  // the text ends at Ctrl-Z
    RunResult r = ThroughCon(bytes);
    ++files;
    // No escape byte ever lands in a cell: every sequence was taken.
    for (int i = 0; i < 4000; i += 2) ASSERT_NE(r.cells[i], 27) << e.path();
    EXPECT_NE(r.screen.find_first_not_of(" \n"), std::string::npos) << e.path();
    // Two of the screens end their lines with LF alone; they show as drawn.
    if (e.path().filename() == "anotherdroid.ans") {
      EXPECT_EQ(r.Row(3).rfind("01110010100101 ", 0), 0u) << r.Row(3);
      EXPECT_NE(r.Row(3).find("Another Droid BBS"), std::string::npos) << r.Row(3);
    }
    if (e.path().filename() == "tinysbbs.ans") {
      EXPECT_EQ(r.Row(1).find_first_not_of(' '), 6u) << r.Row(1);
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
