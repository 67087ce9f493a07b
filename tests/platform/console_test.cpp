// The console's write rules, line input, keys, delays and Ctrl-Break.
#include <gtest/gtest.h>

#include <ostream>

#include "support/program_run.h"

namespace {

using namespace testing_support;
using platform::Pc;
namespace keys = platform::keys;

std::uint8_t CharAt(const RunResult& r, int col, int row) { return r.cells[((row - 1) * 80 + col - 1) * 2]; }
std::uint8_t AttrAt(const RunResult& r, int col, int row) { return r.cells[((row - 1) * 80 + col - 1) * 2 + 1]; }

RunResult On(std::function<void(Pc&)> body, std::vector<platform::ScriptedKey> script = {}) {
  TempDir dir;
  return RunIn(dir, {.keys = std::move(script)}, std::move(body));
}

TEST(Console, WritesWrapAtColumn80AndScrollBelowRow25) {
  RunResult r = On([](Pc& pc) {
    pc.TextColor(14);
    pc.TextBackground(1);
    pc.GotoXY(79, 1);
    pc.Write("abc");  // a, b at 79-80, c wraps to row 2
    pc.GotoXY(1, 25);
    pc.Write("bottom");
    pc.GotoXY(80, 25);
    pc.TextBackground(4);
    pc.Write('Z');  // column 80 of row 25 scrolls
    pc.Write(pc.WhereX());
    pc.Write(',');
    pc.Write(pc.WhereY());
  });
  EXPECT_EQ(r.Row(1).substr(0, 1), "c") << "row 1 scrolled away, row 2 moved up";
  EXPECT_EQ(r.Row(24), "bottom" + std::string(73, ' ') + "Z");
  EXPECT_EQ(r.Row(25), "1,25") << "the cursor stays on the new blank row";
  EXPECT_EQ(AttrAt(r, 80, 24), 0x4E);
  EXPECT_EQ(AttrAt(r, 10, 25), 0x4E) << "the new row takes the current attribute";
  EXPECT_EQ(CharAt(r, 79, 1), ' ');
}

TEST(Console, ControlCharactersAct) {
  RunResult r = On([](Pc& pc) {
    pc.Write("abcd\r");  // CR: column 1
    pc.Write("X");
    pc.Write(std::string_view("\x08\x08"));  // BS stops at column 1, erases nothing
    pc.Write("Y\nZ");                        // LF: one row down, same column
    pc.Write(std::string_view("\x07", 1));  // BEL beeps
    pc.GotoXY(1, 25);
    pc.Write("last\n");  // LF on row 25 scrolls
    pc.Write(std::string_view("\x01\x1b\x7f", 3));  // other codes are drawn as glyphs
  });
  EXPECT_EQ(r.Row(24), "last");
  EXPECT_EQ(CharAt(r, 5, 25), 1);
  EXPECT_EQ(CharAt(r, 6, 25), 27);
  EXPECT_EQ(CharAt(r, 7, 25), 127);
  // The first rows moved up by one.
  EXPECT_EQ(CharAt(r, 1, 1), ' ');
}

TEST(Console, ClearGotoAndColours) {
  RunResult r = On([](Pc& pc) {
    pc.TextBackground(2);
    pc.TextColor(0x8F);  // only 0-15 count; blink cleared
    pc.ClrScr();
    pc.GotoXY(0, 5);  // off the screen: ignored
    pc.GotoXY(81, 5);
    pc.GotoXY(5, 26);
    pc.Write("A");
    pc.GotoXY(80, 25);
    pc.SetTextAttr(static_cast<std::uint8_t>(pc.TextAttr() | 0x80));
    pc.TextBackground(3);
    pc.GotoXY(3, 3);
    pc.Write("B");
  });
  EXPECT_EQ(CharAt(r, 1, 1), 'A');
  EXPECT_EQ(AttrAt(r, 1, 1), 0x2F);
  EXPECT_EQ(AttrAt(r, 40, 12), 0x2F) << "clear uses the current attribute";
  EXPECT_EQ(AttrAt(r, 3, 3), 0xBF) << "background set, blink and foreground kept";
}

TEST(Console, FieldWidthsPadInFrontAndNeverCut) {
  RunResult r = On([](Pc& pc) {
    pc.Write(7, 3);
    pc.Write('|');
    pc.Write(1234, 3);
    pc.Write('|');
    pc.Write(-5, 3);
    pc.Write('|');
    pc.Write("ab", 4);
    pc.Write('|');
    pc.Write('c', 2);
    pc.WriteLn("|");
    pc.Write("next");
  });
  EXPECT_EQ(r.Row(1), "  7|1234| -5|  ab| c|");
  EXPECT_EQ(r.Row(2), "next");
}

struct LineCase {
  const char* name;
  std::vector<platform::ScriptedKey> keys;
  const char* line;
  const char* row1;  // what the screen shows of the echo
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ReadLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadLine, EditsAndEnds) {
  const LineCase& c = GetParam();
  RunResult r = On(
      [](Pc& pc) {
        platform::String s;
        pc.ReadLn(s);
        pc.Write("[");
        pc.Write(s.view());
        pc.Write("]");
        pc.Write(static_cast<std::int32_t>(s.size()));
      },
      c.keys);
  EXPECT_EQ(r.Row(2), std::string("[") + c.line + "]" + std::to_string(std::string(c.line).size()));
  EXPECT_EQ(r.Row(1), c.row1);
}

std::vector<platform::ScriptedKey> Join(std::vector<std::vector<platform::ScriptedKey>> parts) {
  std::vector<platform::ScriptedKey> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLine,
    ::testing::Values(
        LineCase{"Plain", Join({keys::Text("hello"), {keys::Enter()}}), "hello", "hello"},
        LineCase{"Backspace", Join({keys::Text("helo"), {keys::Backspace(), keys::Backspace()}, keys::Text("llo"),
                                    {keys::Enter()}}),
                 "hello", "hello"},
        LineCase{"BackspaceOnEmpty", Join({{keys::Backspace()}, keys::Text("a"), {keys::Enter()}}), "a", "a"},
        LineCase{"EscClears", Join({keys::Text("wrong"), {keys::Esc()}, keys::Text("ok"), {keys::Enter()}}), "ok",
                 "ok"},
        LineCase{"ExtendedKeysIgnored",
                 Join({keys::Text("a"), {keys::Extended(72), keys::Extended(75)}, keys::Text("b"), {keys::Enter()}}),
                 "ab", "ab"},
        LineCase{"ControlKeysIgnored", Join({keys::Text("a"), {keys::Plain(9), keys::Plain(1)}, {keys::Enter()}}),
                 "a", "a"},
        LineCase{"EmptyLine", {keys::Enter()}, "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ReadLine, KeepsAtMost126Characters) {
  RunResult r = On(
      [](Pc& pc) {
        platform::String s;
        pc.ReadLn(s);
        pc.GotoXY(1, 10);
        pc.Write(static_cast<std::int32_t>(s.size()));
      },
      Join({keys::Text(std::string(130, 'x')), {keys::Enter()}}));
  EXPECT_EQ(r.Row(10), "126");
  EXPECT_EQ(r.Row(2), std::string(46, 'x')) << "126 echoed: 80 on row 1 and 46 on row 2";
}

TEST(Keys, ExtendedKeysComeAsZeroThenTheScanCode) {
  RunResult r = On(
      [](Pc& pc) {
        for (int i = 0; i < 5; ++i) {
          pc.Write(static_cast<std::int32_t>(pc.ReadKey()));
          pc.Write(' ');
        }
      },
      {keys::Plain('a'), keys::Extended(59), keys::Enter(), keys::Extended(32)});
  EXPECT_EQ(r.Row(1), "97 0 59 13 0");
}

TEST(Keys, KeyPendingConsumesNothingAndTimedKeysArriveOnTheVirtualClock) {
  TempDir dir;
  RunResult r = RunIn(dir, {.keys = {keys::Plain('k', 500)}}, [](Pc& pc) {
    int polls = 0;
    while (!pc.KeyPressed()) {
      pc.Delay(80);
      ++polls;
    }
    pc.Write(polls);
    pc.Write(pc.KeyPressed() ? " still" : " gone");
    pc.Write(' ');
    pc.Write(static_cast<char>(pc.ReadKey()));
  });
  EXPECT_EQ(r.Row(1), "7 still k");
  EXPECT_EQ(r.elapsed_ms, 560u);
}

TEST(Keys, AReadWithNoKeyLeftFailsLoudly) {
  TempDir dir;
  EXPECT_THROW(RunIn(dir, {}, [](Pc& pc) { pc.ReadKey(); }), platform::ScriptExhausted);
}

// Keys that arrive while the program is busy for a second. Keys of one
// moment come in one read of the terminal, as a paste does.
struct TypeAheadCase {
  const char* name;
  std::vector<platform::ScriptedKey> keys;  // '!' at 2000 ms is added
  const char* read;  // what the program reads: an extended key shows as '^', Enter as '~'
  int beeps;
  int exit_code = 0;
};

std::vector<platform::ScriptedKey> Keys(const std::string& text, std::uint32_t at_ms, std::uint32_t step_ms) {
  std::vector<platform::ScriptedKey> out;
  for (char c : text) {
    out.push_back(keys::Plain(static_cast<std::uint8_t>(c), at_ms));
    at_ms += step_ms;
  }
  return out;
}
std::vector<platform::ScriptedKey> Downs(int count, std::uint32_t at_ms, std::uint32_t step_ms) {
  std::vector<platform::ScriptedKey> out;
  for (int i = 0; i < count; ++i) out.push_back(keys::Extended(80, at_ms + static_cast<std::uint32_t>(i) * step_ms));
  return out;
}
std::vector<platform::ScriptedKey> operator+(std::vector<platform::ScriptedKey> a,
                                             const std::vector<platform::ScriptedKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Keys, TheBufferHoldsFifteenKeysAndAPasteWaitsWhole) {
  const std::string twenty = "abcdefghijklmnopqrst";
  const TypeAheadCase cases[] = {
      {"keys typed one by one: 15 kept, each one more lost with a beep", Keys(twenty, 10, 1), "abcdefghijklmno!", 5},
      {"a key held down, repeating every 33 ms", Downs(20, 0, 33), "^^^^^^^^^^^^^^^!", 5},
      {"a paste of 20 characters waits whole", Keys(twenty, 10, 0), "abcdefghijklmnopqrst!", 0},
      {"a paste read in pieces waits whole", Keys(twenty.substr(0, 16), 10, 0) + Keys(twenty.substr(16), 20, 1),
       "abcdefghijklmnopqrst!", 0},
      {"a pasted line's Enter waits with it", Keys(twenty + "\r", 10, 0), "abcdefghijklmnopqrst~!", 0},
      {"extended keys never wait, even many in one read", Downs(20, 10, 0), "^^^^^^^^^^^^^^^!", 1},
      {"a control key behind a waiting paste is lost", Keys(twenty, 10, 0) + Downs(1, 20, 0),
       "abcdefghijklmnopqrst!", 1},
      {"Ctrl-Break goes ahead of the waiting keys", Keys(twenty, 10, 0) + std::vector{keys::Break(20)}, "^C", 0,
       255},
  };
  for (const auto& c : cases) {
    RunResult r = On(
        [](Pc& pc) {
          pc.Delay(1000);
          for (char ch = 0; ch != '!';) {
            ch = static_cast<char>(pc.ReadKey());
            if (ch == 0) {
              pc.ReadKey();
              ch = '^';
            }
            pc.Write(ch == 13 ? '~' : ch);
          }
        },
        c.keys + std::vector{keys::Plain('!', 2000)});
    EXPECT_EQ(r.Row(1), c.read) << c.name;
    EXPECT_EQ(r.beeps, c.beeps) << c.name;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
  }
}

TEST(CtrlBreak, WritesCaretCAndEndsWith255AtTheNextWriteOrRead) {
  RunResult at_read = On(
      [](Pc& pc) {
        pc.Write("before");
        pc.ReadKey();
        pc.Write("never");
      },
      {keys::Break()});
  EXPECT_EQ(at_read.exit_code, 255);
  EXPECT_EQ(at_read.Row(1), "before^C");

  RunResult at_write = On(
      [](Pc& pc) {
        pc.GotoXY(1, 3);
        pc.Write("x");
        pc.Delay(100);  // the break arrives meanwhile
        pc.Write("y");
      },
      {keys::Break(50)});
  EXPECT_EQ(at_write.exit_code, 255);
  EXPECT_EQ(at_write.Row(3), "x^C");
  EXPECT_EQ(at_write.Row(4), "");
}

TEST(Delay, AdvancesTheVirtualClockExactly) {
  RunResult r = On([](Pc& pc) {
    for (std::uint32_t ms : {11u, 20u, 80u, 800u}) pc.Delay(ms);
  });
  EXPECT_EQ(r.elapsed_ms, 911u);
  EXPECT_EQ(r.sleeps, (std::vector<std::uint32_t>{11, 20, 80, 800}));
}

}  // namespace

namespace {
TEST(Keys, AProgramThatPollsForEverWithNoKeyLeftFailsLoudly) {
  TempDir dir;
  EXPECT_THROW(RunIn(dir, {}, [](Pc& pc) {
                 while (!pc.KeyPressed()) pc.Delay(80);
               }),
               platform::ScriptExhausted);
}
}  // namespace
