// The line input of the record view's fields and the conversion of a typed
// level to a byte.
#include "screen/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

using namespace testing_support;
namespace keys = platform::keys;
using platform::ScriptedKey;

struct ByteCase {
  const char* digits;
  int value;
};

class DigitsToByteTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(DigitsToByteTest, IsTheValueModulo256) {
  EXPECT_EQ(varnek::DigitsToByte(platform::String(GetParam().digits)), GetParam().value) << GetParam().digits;
}

INSTANTIATE_TEST_SUITE_P(Cases, DigitsToByteTest,
                         ::testing::Values(ByteCase{"0", 0}, ByteCase{"000", 0}, ByteCase{"7", 7},
                                           ByteCase{"44", 44}, ByteCase{"044", 44}, ByteCase{"255", 255},
                                           ByteCase{"256", 0}, ByteCase{"300", 44}, ByteCase{"999", 231},
                                           ByteCase{"12345", 57}));

enum class Reader { Digits, Text };

struct InputCase {
  const char* name;
  Reader reader;
  std::string entry;  // on entry, already on screen before the cursor
  int max_count;
  std::vector<ScriptedKey> keys;  // Enter is added at the end
  std::string result;
  std::string row;  // row 1 afterwards, trailing blanks dropped
  int cursor_column;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

std::vector<ScriptedKey> Keys(std::initializer_list<std::vector<ScriptedKey>> parts) {
  std::vector<ScriptedKey> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
std::vector<ScriptedKey> One(ScriptedKey k) { return {k}; }

class LineInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(LineInput, EditsAtTheEndOfTheEntry) {
  const InputCase& c = GetParam();
  TempDir dir;
  std::vector<ScriptedKey> script = c.keys;
  script.push_back(keys::Enter());
  platform::String entry(c.entry);
  int column = 0;
  std::uint16_t shape_inside = 0, shape_after = 0;
  RunResult run = RunIn(dir, {.keys = script}, [&](platform::Pc& pc) {
    pc.Write(c.entry);
    pc.SetInterruptTrace([&](std::uint8_t number, const platform::Registers& in) {
      if (number == 0x10 && in.ah() == 0x01 && in.cx == 0x0706) shape_inside = in.cx;
    });
    if (c.reader == Reader::Digits)
      varnek::ReadDigits(pc, entry, static_cast<std::uint8_t>(c.max_count));
    else
      varnek::ReadLineText(pc, entry, static_cast<std::uint8_t>(c.max_count));
    column = pc.WhereX();
    shape_after = pc.CursorShape();
  });
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(entry.str(), c.result);
  EXPECT_EQ(run.Row(1), c.row);
  EXPECT_EQ(column, c.cursor_column);
  EXPECT_EQ(shape_inside, 0x0706);  // shown while typing
  EXPECT_EQ(shape_after, 0x1900);   // hidden again
  EXPECT_EQ(run.keys_left, 0u);
}

const std::string kEscGlyph = "\xE2\x86\x90";  // code 27 as the screen shows it

INSTANTIATE_TEST_SUITE_P(
    Cases, LineInput,
    ::testing::Values(
        InputCase{"TextAsTyped", Reader::Text, "", 24, keys::Text("Cody, wy"), "Cody, wy", "Cody, wy", 9},
        InputCase{"TextAppendsToTheEntry", Reader::Text, "ABC", 24, keys::Text("de"), "ABCde", "ABCde", 6},
        InputCase{"EnterAtOnceKeepsTheEntry", Reader::Text, "ABC", 24, {}, "ABC", "ABC", 4},
        InputCase{"BackspaceErasesOnScreen", Reader::Text, "CHEYENNE", 24,
                  Keys({One(keys::Backspace()), One(keys::Backspace()), keys::Text("X")}), "CHEYENX", "CHEYENX", 8},
        InputCase{"BackspaceOnEmptyDoesNothing", Reader::Text, "", 24,
                  Keys({One(keys::Backspace()), keys::Text("a")}), "a", "a", 2},
        InputCase{"EscIsACharacter", Reader::Text, "A", 24, One(keys::Esc()), "A\x1b", "A" + kEscGlyph, 3},
        InputCase{"CursorLeftEntersItsScanCode", Reader::Text, "", 24, One(keys::Extended(75)), "K", "K", 2},
        InputCase{"Code26IsAccepted", Reader::Text, "", 24, One(keys::Plain(26)), "\x1a", "\xE2\x86\x92", 2},
        InputCase{"ControlCodesAndHighCodesIgnored", Reader::Text, "", 24,
                  Keys({One(keys::Plain(9)), One(keys::Plain(25)), One(keys::Plain(128)), One(keys::Plain(0xA2)),
                        One(keys::Plain(127))}),
                  "\x7f", "\xE2\x8C\x82", 2},
        InputCase{"FullEntryTakesNoMore", Reader::Text, "ABCDEFGHIJKL", 12, keys::Text("M"), "ABCDEFGHIJKL",
                  "ABCDEFGHIJKL", 13},
        InputCase{"FullEntryAfterAnErase", Reader::Text, "ABCDEFGHIJKL", 12,
                  Keys({One(keys::Backspace()), keys::Text("MN")}), "ABCDEFGHIJKM", "ABCDEFGHIJKM", 13},
        InputCase{"DigitsOnly", Reader::Digits, "", 3, keys::Text("1a2 -3"), "123", "123", 4},
        InputCase{"DigitsStopAtTheMaximum", Reader::Digits, "", 3, keys::Text("2555"), "255", "255", 4},
        InputCase{"ExtendedKeyWithADigitScanCode", Reader::Digits, "", 3,
                  Keys({One(keys::Extended(72)), One(keys::Extended(52))}), "4", "4", 2},
        InputCase{"DigitsBackspace", Reader::Digits, "", 3,
                  Keys({keys::Text("12"), One(keys::Backspace()), keys::Text("9")}), "19", "19", 3}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
