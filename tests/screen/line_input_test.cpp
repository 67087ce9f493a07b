// The line input of the record view's fields and of the list's Find prompt,
// and the value of a typed level.
#include "screen/line_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/runtime/testing.h"
#include "support/case_names.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;
namespace keys = platform::keys;
using platform::ScriptedKey;

struct ValueCase {
  const char* digits;
  std::uint32_t value;
};
void PrintTo(const ValueCase& c, std::ostream* os) { *os << (*c.digits ? c.digits : "no digits"); }

class DigitsValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(DigitsValueTest, IsTheDecimalValue) {
  EXPECT_EQ(varnek::DigitsValue(platform::String(GetParam().digits)), GetParam().value) << GetParam().digits;
}

constexpr std::uint32_t kMost = std::numeric_limits<std::uint32_t>::max();

INSTANTIATE_TEST_SUITE_P(Cases, DigitsValueTest,
                         ::testing::Values(ValueCase{"", 0}, ValueCase{"0", 0}, ValueCase{"000", 0},
                                           ValueCase{"7", 7}, ValueCase{"044", 44}, ValueCase{"255", 255},
                                           ValueCase{"256", 256}, ValueCase{"999", 999},
                                           ValueCase{"4294967295", kMost}, ValueCase{"4294967296", kMost},
                                           ValueCase{"0004294967294", kMost - 1},
                                           ValueCase{"99999999999999999999", kMost}),
                         testing_support::NameOfRow());

enum class Reader { Digits, Text, Name };
using varnek::EntryEnd;

// Digits are read as the level is: at most 255.
constexpr std::uint32_t kMaxValue = 255;

struct InputCase {
  const char* name;
  Reader reader;
  std::string entry;  // on entry, already on screen before the cursor
  int max_count;
  std::vector<ScriptedKey> keys;  // Enter is added at the end, or Esc when the entry is cancelled
  std::string result;
  std::string row;  // row 1 afterwards, trailing blanks dropped
  int cursor_column;
  EntryEnd end = EntryEnd::Entered;
  int beeps = 0;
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
  script.push_back(c.end == EntryEnd::Entered ? keys::Enter() : keys::Esc());
  platform::String entry(c.entry);
  EntryEnd end = EntryEnd::Entered;
  int column = 0;
  std::uint16_t shape_inside = 0, shape_after = 0;
  RunResult run = RunIn(dir, {.keys = script}, [&](platform::Pc& pc) {
    pc.Write(c.entry);
    platform::SetInterruptTrace(pc, [&](std::uint8_t number, const platform::Registers& in) {
      if (number == 0x10 && in.ah() == 0x01 && in.cx == 0x0706) shape_inside = in.cx;
    });
    const auto max_count = static_cast<std::uint8_t>(c.max_count);
    if (c.reader == Reader::Digits)
      end = varnek::ReadDigits(pc, entry, max_count, kMaxValue);
    else if (c.reader == Reader::Text)
      end = varnek::ReadLineText(pc, entry, max_count);
    else
      end = varnek::ReadNameText(pc, entry, max_count);
    column = pc.WhereX();
    shape_after = pc.CursorShape();
  });
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(end, c.end);
  EXPECT_EQ(entry.str(), c.result);
  EXPECT_EQ(run.Row(1), c.row);
  EXPECT_EQ(column, c.cursor_column);
  EXPECT_EQ(shape_inside, 0x0706);  // shown while typing
  EXPECT_EQ(shape_after, 0x1900);   // hidden again
  EXPECT_EQ(run.keys_left, 0u);
  EXPECT_EQ(run.beeps, c.beeps);
}

// Extended keys whose scan codes are those of Esc, Enter and Backspace
// (Alt-] gives 0 and 27): the scan code is no key of its own.
std::vector<ScriptedKey> ScanCodesOfControlKeys() {
  return {keys::Extended(27), keys::Extended(13), keys::Extended(8)};
}
// Left, F1, Delete, Home.
std::vector<ScriptedKey> CursorAndFunctionKeys() {
  return {keys::Extended(75), keys::Extended(59), keys::Extended(83), keys::Extended(71)};
}
std::vector<ScriptedKey> Codes(std::initializer_list<int> codes) {
  std::vector<ScriptedKey> out;
  for (int code : codes) out.push_back(keys::Plain(static_cast<std::uint8_t>(code)));
  return out;
}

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
        InputCase{"BackspaceAtTheStartStaysInTheEntry", Reader::Text, "AB", 24,
                  Keys({One(keys::Backspace()), One(keys::Backspace()), One(keys::Backspace()), keys::Text("c")}),
                  "c", "c", 2},
        InputCase{"EscWithoutTypingKeepsTheEntry", Reader::Text, "ABC", 24, {}, "ABC", "ABC", 4,
                  EntryEnd::Cancelled},
        InputCase{"EscPutsTheEntryBackOnScreenToo", Reader::Text, "CHEYENNE", 24,
                  Keys({One(keys::Backspace()), One(keys::Backspace()), keys::Text("xyz")}), "CHEYENNE", "CHEYENNE",
                  9, EntryEnd::Cancelled},
        InputCase{"EscAfterErasingEverything", Reader::Text, "AB", 24,
                  Keys({One(keys::Backspace()), One(keys::Backspace()), One(keys::Backspace())}), "AB", "AB", 3,
                  EntryEnd::Cancelled},
        InputCase{"EscOnAFullEntry", Reader::Text, "ABCDEFGHIJKL", 12,
                  Keys({One(keys::Backspace()), keys::Text("MN")}), "ABCDEFGHIJKL", "ABCDEFGHIJKL", 13,
                  EntryEnd::Cancelled},
        InputCase{"ExtendedKeysEnterNothing", Reader::Text, "AB", 24,
                  Keys({CursorAndFunctionKeys(), ScanCodesOfControlKeys(), keys::Text("c")}), "ABc", "ABc", 4},
        InputCase{"PrintableCodes32To126AreEntered", Reader::Text, "A", 24, Codes({32, 126}), "A ~", "A ~", 4},
        InputCase{"ControlCodesAnd127AndUpAreIgnored", Reader::Text, "A", 24,
                  Codes({1, 9, 10, 26, 31, 127, 128, 0xA2, 255}), "A", "A", 2},
        InputCase{"FullEntryTakesNoMore", Reader::Text, "ABCDEFGHIJKL", 12, keys::Text("M"), "ABCDEFGHIJKL",
                  "ABCDEFGHIJKL", 13},
        InputCase{"FullEntryAfterAnErase", Reader::Text, "ABCDEFGHIJKL", 12,
                  Keys({One(keys::Backspace()), keys::Text("MN")}), "ABCDEFGHIJKM", "ABCDEFGHIJKM", 13},
        InputCase{"DigitsOnly", Reader::Digits, "", 3, keys::Text("1a2 -3"), "123", "123", 4},
        InputCase{"DigitsStopAtTheMaximum", Reader::Digits, "", 3, keys::Text("2555"), "255", "255", 4},
        InputCase{"ExtendedKeysWithDigitScanCodesEnterNothing", Reader::Digits, "", 3,
                  Keys({One(keys::Extended(49)), One(keys::Extended(48)), ScanCodesOfControlKeys(), keys::Text("7")}),
                  "7", "7", 2},
        InputCase{"DigitsBackspace", Reader::Digits, "", 3,
                  Keys({keys::Text("12"), One(keys::Backspace()), keys::Text("9")}), "19", "19", 3},
        InputCase{"LeadingZeros", Reader::Digits, "", 3, keys::Text("000"), "000", "000", 4},
        InputCase{"EnterAboveTheMostRingsAndTheEntryStaysOpen", Reader::Digits, "", 3,
                  Keys({keys::Text("256"), One(keys::Enter()), One(keys::Backspace())}), "25", "25", 3,
                  EntryEnd::Entered, 1},
        InputCase{"EachRefusedEnterRings", Reader::Digits, "", 3,
                  Keys({keys::Text("999"), One(keys::Enter()), keys::Text("9"), One(keys::Enter())}), "", "", 1,
                  EntryEnd::Cancelled, 2},
        InputCase{"DigitsEscEmptiesTheEntryGivenEmpty", Reader::Digits, "", 3, keys::Text("20"), "", "", 1,
                  EntryEnd::Cancelled},
        // n with tilde, both cases, the sharp s and the no-break blank: code
        // page 437's characters, as the terminal hosts deliver them.
        InputCase{"NameTextTakesCodePage437Characters", Reader::Name, "", 25,
                  Keys({keys::Text("Nu"), Codes({0xA4, 0xA5, 0xE1, 255, 128})}), "Nu\xA4\xA5\xE1\xFF\x80",
                  "NuñÑß Ç", 8},
        InputCase{"NameTextIgnoresControlCodes127AndExtendedKeys", Reader::Name, "A", 25,
                  Keys({Codes({1, 9, 26, 31, 127}), CursorAndFunctionKeys(), ScanCodesOfControlKeys(),
                        keys::Text(" ~")}),
                  "A ~", "A ~", 4},
        InputCase{"NameTextBackspaceAndEsc", Reader::Name, "", 25,
                  Keys({Codes({0x81, 0x9A}), One(keys::Backspace())}), "", "", 1, EntryEnd::Cancelled},
        InputCase{"NameTextStopsAtItsLength", Reader::Name, "ABC", 4, Codes({0x84, 0x8E}), "ABC\x84", "ABCä", 5}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
