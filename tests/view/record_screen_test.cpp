// The record screen, cell by cell, and its three edits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "view/record_view.h"
#include "view/view_fixture.h"

namespace {

using namespace testing_support;
using namespace view_testing;
namespace keys = platform::keys;
using platform::ScriptedKey;

// A caller with forms 1 and 3 completed, level 20 in the form record and
// 99 in the user record.
demo::Caller ScreenCaller() {
  demo::Caller c = MakeCaller("JOHN SMITH", 20);
  c.answers[0] = {"yes"};
  c.answers[1] = {"", "second answer of an uncompleted form"};
  c.answers[2] = {"x"};
  return c;
}

struct Overlay {
  int column, row;
  std::string text;
};

// The cells DrawRecordScreen leaves for ScreenCaller's form record and the
// user record of `user_bytes`.
std::vector<std::uint8_t> DrawnScreen(const std::string& user_bytes, bool encrypted) {
  TempDir dir;
  const demo::Caller c = ScreenCaller();
  std::vector<std::uint8_t> cells;
  RunResult run = RunIn(dir, {}, [&](platform::Pc& pc) {
    pc.TextBackground(1);  // whatever the list left
    varnek::DrawRecordScreen(pc, FormFrom(demo::FormRecordBytes(c)), UserFrom(user_bytes), encrypted);
    cells = Snapshot(pc);
  });
  EXPECT_EQ(run.exit_code, 0);
  return cells;
}

// Every cell against the labels, the status bar and `values` (light blue on
// black).
void ExpectScreen(const std::vector<std::uint8_t>& cells, const std::vector<Overlay>& values) {
  std::vector<std::string> rows(25, std::string(80, ' '));
  std::vector<std::string> attrs(25, std::string(80, '\x0F'));
  auto put = [&](const Overlay& o, char attr) {
    rows[o.row - 1].replace(o.column - 1, o.text.size(), o.text);
    attrs[o.row - 1].replace(o.column - 1, o.text.size(), std::string(o.text.size(), attr));
  };
  for (const Overlay& o : {Overlay{1, 2, "  Name:                             Phone:"},
                           Overlay{1, 3, "  City:                             Data Phone:"},
                           Overlay{1, 4, "  Level:                            Protocol:"},
                           Overlay{1, 5, "  Password:                         User Comment:"},
                           Overlay{1, 6, "  Forms Completed:"}})
    put(o, '\x0F');
  for (const Overlay& o : values) put(o, '\x09');
  put({1, 22, std::string(80, '\xDC')}, '\x0F');
  put({1, 23, "    F1-F3 = View Maravinds" + std::string(54, ' ')}, '\x70');
  put({1, 24, std::string(80, '\xDF')}, '\x08');

  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      EXPECT_EQ(CharAt(cells, col, row), static_cast<std::uint8_t>(rows[row - 1][col - 1]))
          << "row " << row << " column " << col;
      EXPECT_EQ(AttrAt(cells, col, row), static_cast<std::uint8_t>(attrs[row - 1][col - 1]))
          << "row " << row << " column " << col;
    }
}

TEST(RecordScreen, DrawsTheLabelsTheValuesAndTheStatusBarCellByCell) {
  std::string user_bytes = demo::UserRecordBytes(ScreenCaller());
  user_bytes[107] = 99;
  ExpectScreen(DrawnScreen(user_bytes, false),
               {Overlay{9, 2, "JOHN SMITH               "}, Overlay{9, 3, "RIVERTON, WY            "},
                Overlay{10, 4, "20"}, Overlay{13, 5, "SECRET      "}, Overlay{20, 6, "1 3 "},
                Overlay{44, 2, "307-555-0101 "}, Overlay{49, 3, "307-555-0102 "}, Overlay{47, 4, "Z"},
                Overlay{51, 5, "likes ANSI art                "}});
}

// In an encrypted user file the city, password, phones and comment hold
// PCBoard's cipher (here bytes no text has): each shows the word for it over
// its field, in its colours; name, level, protocol and forms as stored.
TEST(RecordScreen, ShowsTheEncryptedFieldsAsEncrypted) {
  std::string user_bytes = demo::UserRecordBytes(ScreenCaller());
  user_bytes[107] = 99;
  for (std::size_t at = 25; at < 87; ++at) user_bytes[at] = static_cast<char>(0x80 + at % 64);
  for (std::size_t at = 123; at < 183; ++at) user_bytes[at] = static_cast<char>(0x80 + at % 64);
  ExpectScreen(DrawnScreen(user_bytes, true),
               {Overlay{9, 2, "JOHN SMITH               "}, Overlay{9, 3, "(encrypted)             "},
                Overlay{10, 4, "20"}, Overlay{13, 5, "(encrypted) "}, Overlay{20, 6, "1 3 "},
                Overlay{44, 2, "(encrypted)  "}, Overlay{49, 3, "(encrypted)  "}, Overlay{47, 4, "Z"},
                Overlay{51, 5, "(encrypted)                   "}});
}

TEST(RecordScreen, ListsNoFormWhenNoneIsCompleted) {
  TempDir dir;
  demo::Caller c = MakeCaller("ANN LEE", 0);
  c.answers[0] = {"", "later answers do not count"};
  RunResult run = RunIn(dir, {}, [&](platform::Pc& pc) {
    varnek::DrawRecordScreen(pc, FormFrom(demo::FormRecordBytes(c)), UserFrom(demo::UserRecordBytes(c)));
  });
  EXPECT_EQ(run.Row(6), "  Forms Completed:");
  EXPECT_EQ(run.Row(4).substr(0, 11), "  Level: 0 ");
}

// ---- The edits ---------------------------------------------------------------

enum class Edit { City, Password };

struct TextEditCase {
  const char* name;
  Edit edit;
  std::string old_value;  // the stored field, padded to its width
  std::vector<ScriptedKey> keys;  // `last` is added
  std::string new_value;          // the field afterwards, padded
  bool changed;
  ScriptedKey last = keys::Enter();
};
void PrintTo(const TextEditCase& c, std::ostream* os) { *os << c.name; }

std::vector<ScriptedKey> Cat(std::initializer_list<std::vector<ScriptedKey>> parts) {
  std::vector<ScriptedKey> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
std::vector<ScriptedKey> Times(int n, ScriptedKey k) { return std::vector<ScriptedKey>(static_cast<std::size_t>(n), k); }
std::string City(const std::string& s) { return Field(s, 24); }
std::string Password(const std::string& s) { return Field(s, 12); }

struct Edited {
  varnek::RecordView view;
  std::vector<std::uint8_t> cells;  // as the Enter or Esc left them
  int cursor_column = 0;
  int exit_code = -1;
  int beeps = 0;
};

// The edit `act` on JOHN's records as `setup` leaves them, with the keys of
// `script` and then `last`, which ends the entry.
template <typename Setup, typename Act>
Edited RunEdit(std::vector<ScriptedKey> script, Setup setup, Act act, ScriptedKey last = keys::Enter()) {
  TempDir dir;
  script.push_back(last);
  Edited e;
  demo::Caller c = MakeCaller("JOHN SMITH", 10);
  e.view.form = FormFrom(demo::FormRecordBytes(c));
  e.view.user = UserFrom(demo::UserRecordBytes(c));
  setup(e.view);
  RunResult run = RunIn(dir, {.keys = script}, [&](platform::Pc& pc) {
    varnek::DrawRecordScreen(pc, e.view.form, e.view.user);
    act(pc, e.view);
    e.cursor_column = pc.WhereX();
    e.cells = Snapshot(pc);
  });
  e.exit_code = run.exit_code;
  e.beeps = run.beeps;
  EXPECT_EQ(run.keys_left, 0u);
  return e;
}

class TextEdit : public ::testing::TestWithParam<TextEditCase> {};

TEST_P(TextEdit, StoresTheFieldPaddedAndSetsTheChangedFlag) {
  const TextEditCase& c = GetParam();
  Edited e = RunEdit(
      c.keys,
      [&](varnek::RecordView& v) {
        if (c.edit == Edit::City) std::memcpy(v.user.City, c.old_value.data(), 24);
        else std::memcpy(v.user.Password, c.old_value.data(), 12);
      },
      [&](platform::Pc& pc, varnek::RecordView& v) {
        if (c.edit == Edit::City) varnek::EditCity(pc, v);
        else varnek::EditPassword(pc, v);
      },
      c.last);
  ASSERT_EQ(e.exit_code, 0);
  const std::string stored = c.edit == Edit::City ? std::string(e.view.user.City, 24) : std::string(e.view.user.Password, 12);
  EXPECT_EQ(stored, c.new_value);
  EXPECT_EQ(e.view.changed, c.changed);
  // Nothing else in either record moves.
  demo::Caller base = MakeCaller("JOHN SMITH", 10);
  varnek::UserRecord expected = UserFrom(demo::UserRecordBytes(base));
  if (c.edit == Edit::City) std::memcpy(expected.City, c.new_value.data(), 24);
  else std::memcpy(expected.Password, c.new_value.data(), 12);
  EXPECT_EQ(BytesOf(e.view.user), BytesOf(expected));
  EXPECT_EQ(BytesOf(e.view.form), demo::FormRecordBytes(base));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextEdit,
    ::testing::Values(
        TextEditCase{"BlankCityOfferedEmptyEnterKeepsIt", Edit::City, City(""), {}, City(""), false},
        TextEditCase{"EnterAtOnceKeepsTheCity", Edit::City, City("RIVERTON, WY"), {}, City("RIVERTON, WY"), false},
        TextEditCase{"ShortenedCityIsPadded", Edit::City, City("CHEYENNE WY"), Times(5, keys::Backspace()),
                     City("CHEYEN"), true},
        TextEditCase{"SameTextRetypedIsNoChange", Edit::City, City("CODY"),
                     Cat({Times(2, keys::Backspace()), keys::Text("DY")}), City("CODY"), false},
        TextEditCase{"LowerCaseStaysLowerCase", Edit::City, City(""), keys::Text("Laramie"), City("Laramie"), true},
        TextEditCase{"EscKeepsTheCity", Edit::City, City("CODY"), Cat({{keys::Backspace()}, keys::Text("Y, WY")}),
                     City("CODY"), false, keys::Esc()},
        TextEditCase{"EscAtOnceKeepsTheCity", Edit::City, City("CODY"), {}, City("CODY"), false, keys::Esc()},
        TextEditCase{"CursorLeftEntersNothing", Edit::City, City("CODY"), {keys::Extended(75)}, City("CODY"), false},
        TextEditCase{"EscKeepsThePassword", Edit::Password, Password("SECRET"),
                     Cat({Times(6, keys::Backspace()), keys::Text("OPEN")}), Password("SECRET"), false, keys::Esc()},
        TextEditCase{"InnerBlanksStay", Edit::City, City("NEW  YORK"), {}, City("NEW  YORK"), false},
        TextEditCase{"CityStopsAt24", Edit::City, City(""), keys::Text("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                     "ABCDEFGHIJKLMNOPQRSTUVWX", true},
        TextEditCase{"FullPasswordTakesNoMore", Edit::Password, "ABCDEFGHIJKL", keys::Text("M"), "ABCDEFGHIJKL", false},
        TextEditCase{"FullPasswordAfterAnErase", Edit::Password, "ABCDEFGHIJKL",
                     Cat({{keys::Backspace()}, keys::Text("MN")}), "ABCDEFGHIJKM", true},
        TextEditCase{"ShortenedPasswordIsPadded", Edit::Password, Password("SECRET"),
                     Cat({Times(2, keys::Backspace()), keys::Text("T")}), Password("SECRT"), true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TextEdit, TheCityFieldIs24CellsWhiteOnBlue) {
  Edited e = RunEdit({}, [](varnek::RecordView&) {}, [](platform::Pc& pc, varnek::RecordView& v) { varnek::EditCity(pc, v); });
  EXPECT_EQ(AttrAt(e.cells, 8, 3), 0x0F);
  for (int col = 9; col <= 32; ++col) EXPECT_EQ(AttrAt(e.cells, col, 3), 0x1F) << col;
  EXPECT_EQ(AttrAt(e.cells, 33, 3), 0x0F);
  EXPECT_EQ(platform::ScreenRow(e.cells.data(), 3).substr(8, 24), City("RIVERTON, WY"));
  EXPECT_EQ(e.cursor_column, 9 + 12);
}

TEST(TextEdit, AFullPasswordLeavesTheCursorInTheThirteenthCell) {
  Edited e = RunEdit(keys::Text("Z"), [](varnek::RecordView& v) { std::memcpy(v.user.Password, "ABCDEFGHIJKL", 12); },
                     [](platform::Pc& pc, varnek::RecordView& v) { varnek::EditPassword(pc, v); });
  for (int col = 13; col <= 25; ++col) EXPECT_EQ(AttrAt(e.cells, col, 5), 0x1F) << col;
  EXPECT_EQ(AttrAt(e.cells, 26, 5), 0x0F);
  EXPECT_EQ(CharAt(e.cells, 25, 5), ' ');
  EXPECT_EQ(e.cursor_column, 25);
}

struct LevelCase {
  const char* name;
  std::uint8_t form_level;
  std::uint8_t security_level;
  std::vector<ScriptedKey> keys;  // `last` is added
  std::uint8_t new_form_level;
  std::uint8_t new_security_level;
  bool changed;
  int beeps = 0;  // one for each Enter refused
  ScriptedKey last = keys::Enter();
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class LevelEdit : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelEdit, StoresADifferentLevelInBothRecords) {
  const LevelCase& c = GetParam();
  Edited e = RunEdit(
      c.keys,
      [&](varnek::RecordView& v) {
        v.form.Level = c.form_level;
        v.user.SecurityLevel = c.security_level;
      },
      [](platform::Pc& pc, varnek::RecordView& v) { varnek::EditLevel(pc, v); }, c.last);
  ASSERT_EQ(e.exit_code, 0);
  EXPECT_EQ(e.view.form.Level, c.new_form_level);
  EXPECT_EQ(e.view.user.SecurityLevel, c.new_security_level);
  EXPECT_EQ(e.view.changed, c.changed);
  EXPECT_EQ(e.beeps, c.beeps);
  for (int col = 10; col <= 12; ++col) EXPECT_EQ(AttrAt(e.cells, col, 4), 0x1F) << col;
}

const std::vector<ScriptedKey> kRefused = {keys::Enter()};

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelEdit,
    ::testing::Values(LevelCase{"Zero", 10, 10, keys::Text("0"), 0, 0, true},
                      LevelCase{"TripleZero", 10, 10, keys::Text("000"), 0, 0, true},
                      LevelCase{"LeadingZero", 10, 10, keys::Text("044"), 44, 44, true},
                      LevelCase{"255IsTheHighest", 10, 10, keys::Text("255"), 255, 255, true},
                      LevelCase{"256IsRefusedUntilADigitIsErased", 10, 10,
                                Cat({keys::Text("256"), kRefused, {keys::Backspace()}}), 25, 25, true, 1},
                      LevelCase{"256IsRefusedThenCorrectedTo255", 10, 10,
                                Cat({keys::Text("256"), kRefused, {keys::Backspace()}, keys::Text("5")}), 255, 255,
                                true, 1},
                      LevelCase{"300IsRefused", 10, 10, Cat({keys::Text("300"), kRefused}), 10, 10, false, 1,
                                keys::Esc()},
                      LevelCase{"266IsRefusedNotTakenAs10", 10, 10, Cat({keys::Text("266"), kRefused}), 10, 10, false,
                                1, keys::Esc()},
                      LevelCase{"999IsRefusedAtEachEnter", 10, 10, Cat({keys::Text("999"), kRefused, kRefused}), 10,
                                10, false, 2, keys::Esc()},
                      LevelCase{"EscAfterTypingKeepsTheLevel", 10, 10, keys::Text("20"), 10, 10, false, 0, keys::Esc()},
                      LevelCase{"EscAtOnceKeepsTheLevel", 10, 99, {}, 10, 99, false, 0, keys::Esc()},
                      LevelCase{"TheLevelShownIsNoChange", 10, 10, keys::Text("10"), 10, 10, false},
                      LevelCase{"LeadingZeroSameLevel", 10, 10, keys::Text("010"), 10, 10, false},
                      LevelCase{"SameAsShownWhileTheUserRecordDiffers", 10, 99, keys::Text("10"), 10, 99, false},
                      LevelCase{"EnterAtOnce", 10, 10, {}, 10, 10, false},
                      LevelCase{"ErasedBackToEmpty", 10, 10, Cat({keys::Text("5"), {keys::Backspace()}}), 10, 10, false},
                      LevelCase{"BackspaceAtTheStartDoesNothing", 10, 10, Cat({{keys::Backspace()}, keys::Text("7")}), 7,
                                7, true},
                      LevelCase{"AltKeysWithDigitScanCodesEnterNothing", 10, 10,
                                Cat({{keys::Extended(49), keys::Extended(48)}, keys::Text("5")}), 5, 5, true},
                      LevelCase{"ThreeDigitsAtMost", 10, 10, keys::Text("1234"), 123, 123, true},
                      LevelCase{"DifferentLevelOverwritesTheUserRecord", 10, 99, keys::Text("20"), 20, 20, true}),
    [](const auto& p) { return std::string(p.param.name); });

// An edit abandoned with Esc leaves both records and the changed flag as
// they were before it, whether an earlier edit had set the flag or not.
struct CancelCase {
  const char* name;
  void (*edit)(platform::Pc&, varnek::RecordView&);
  bool changed_before;
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class CancelledEdit : public ::testing::TestWithParam<CancelCase> {};

TEST_P(CancelledEdit, ChangesNothing) {
  const CancelCase& c = GetParam();
  varnek::RecordView before;
  Edited e = RunEdit(
      Cat({Times(3, keys::Backspace()), keys::Text("42")}),
      [&](varnek::RecordView& v) {
        v.changed = c.changed_before;
        before = v;
      },
      c.edit, keys::Esc());
  ASSERT_EQ(e.exit_code, 0);
  EXPECT_EQ(BytesOf(e.view.user), BytesOf(before.user));
  EXPECT_EQ(BytesOf(e.view.form), BytesOf(before.form));
  EXPECT_EQ(e.view.changed, c.changed_before);
  EXPECT_EQ(e.beeps, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CancelledEdit,
                         ::testing::Values(CancelCase{"City", varnek::EditCity, false},
                                           CancelCase{"CityAfterAChange", varnek::EditCity, true},
                                           CancelCase{"Password", varnek::EditPassword, false},
                                           CancelCase{"PasswordAfterAChange", varnek::EditPassword, true},
                                           CancelCase{"Level", varnek::EditLevel, false},
                                           CancelCase{"LevelAfterAChange", varnek::EditLevel, true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
