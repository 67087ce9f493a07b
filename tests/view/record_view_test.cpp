// The record view as a whole: its key set, its entries, the no-match message,
// when it writes, and the round trip from the list and back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/runtime/testing.h"
#include "records/form_record.h"
#include "support/file_identity.h"
#include "view/record_view.h"
#include "view/view_fixture.h"
#include "view/write_changes.h"

namespace {

using namespace testing_support;
using namespace view_testing;
namespace keys = platform::keys;
using platform::ScriptedKey;

constexpr std::uint8_t kF1 = 59, kF2 = 60, kF3 = 61;

// Records: JOHN (forms 1 and 3 completed), KAREN (no user record), then
// callers 3 to 30. Users: every caller but KAREN, JOHN first.
std::vector<demo::Caller> Callers() {
  std::vector<demo::Caller> callers;
  demo::Caller john = MakeCaller("JOHN SMITH", 10);
  john.answers[0] = {"first answer"};
  john.answers[1] = {"", "not completed"};
  john.answers[2] = {"third form"};
  callers.push_back(john);
  callers.push_back(MakeCaller("KAREN O'NEIL", 12));
  for (int i = 3; i <= 30; ++i) callers.push_back(MakeCaller("CALLER " + std::to_string(i), static_cast<std::uint8_t>(i)));
  return callers;
}
std::vector<demo::Caller> Users() {
  std::vector<demo::Caller> users;
  for (const auto& c : Callers())
    if (c.name != "KAREN O'NEIL") users.push_back(c);
  users.push_back(MakeCaller("Karen O'Neil", 12));
  return users;
}

void WriteBoard(const TempDir& dir) {
  dir.Write("RECORDS.DAT", RecordsBytes(Callers()));
  dir.Write("USERS", UserFileBytes(Users()));
  dir.Write("FORM1.TXT", "Form one: *\r\n");
  dir.Write("FORM2.TXT", "Form two: *\r\n");
  dir.Write("FORM3.TXT", "Form three: *\r\n");
  demo::WriteMaravindConfig(dir / "MARAVIND.CFG",
                            std::vector<demo::FormEntry>{{"FORM1.TXT", "One", true}, {"FORM2.TXT", "Two", true},
                                                         {"FORM3.TXT", "Three", true}});
  dir.Write("PCBOARD.DAT", demo::CrlfLines(demo::PcboardDatLines("USERS")));
  dir.Write("VARNEK.CNF", demo::VarnekCnfBytes("PCBOARD.DAT", "USERS", "MARAVIND.CFG"));
}

struct Viewed {
  RunResult run;
  int forms_shown = 0;
  std::vector<int> levels;  // the list's levels afterwards
};

// The same board with its user file encrypted: PCBOARD.DAT says so on line
// 219, and every record's city, password, phones and comments hold bytes no
// text has, as PCBoard's cipher would.
void WriteEncryptedBoard(const TempDir& dir) {
  WriteBoard(dir);
  dir.Write("USERS", WithPrivateFieldsCiphered(dir.Read("USERS")));
  dir.Write("PCBOARD.DAT", PcboardDatText({{29, "USERS"}, {219, "-1"}}));
}

// ViewRecord on record `selected` of the board in the run's directory;
// `encrypted` as the start-up would have read it.
void ViewOn(platform::Pc& pc, std::int16_t selected, bool encrypted, Viewed& v) {
  ViewProgram vp(pc);
  varnek::Program& program = vp.program;
  program.users_encrypted = encrypted;
  for (int i = 0; i < 3; ++i)
    program.form_set.Forms[static_cast<std::size_t>(i)].TemplatePath.Assign("FORM" + std::to_string(i + 1) + ".TXT");
  program.form_set.FormCount = 3;
  varnek::LoadNameList(pc, program.names);
  program.selected_record = selected;
  int pages = 0;
  platform::SetInterruptTrace(pc, [&](std::uint8_t number, const platform::Registers& in) {
    if (number == 0x10 && in.ax == 0x0500) ++pages;  // two font loads for each form shown
  });
  pc.TextColor(14);
  varnek::ViewRecord(program);
  v.forms_shown = pages / 2;
  for (auto* n = program.names.Head; n != nullptr; n = n->Next) v.levels.push_back(n->Level);
}

// The same with the key script, on the scripted console.
Viewed View(const TempDir& dir, std::int16_t selected, std::vector<ScriptedKey> script,
            bool encrypted = false) {
  Viewed v;
  v.run = RunIn(dir, {.keys = script}, [&](platform::Pc& pc) { ViewOn(pc, selected, encrypted, v); });
  return v;
}

struct FileState {
  std::string users, records;
  std::uint64_t users_inode = 0, records_inode = 0;
};
FileState StateOf(const TempDir& dir) {
  FileState s{dir.Read("USERS"), dir.Read("RECORDS.DAT")};
  s.users_inode = FileIdentity(dir / "USERS");
  s.records_inode = FileIdentity(dir / "RECORDS.DAT");
  return s;
}

TEST(ViewRecord, WithoutAMatchingUserRecordShowsTheMessageFor800msAndWritesNothing) {
  TempDir dir;
  WriteBoard(dir);
  const FileState before = StateOf(dir);
  Viewed v = View(dir, 2, {});
  ASSERT_EQ(v.run.exit_code, 0);
  EXPECT_EQ(v.run.Row(1), "Corresponding record in Pcboard userfile not found!");
  EXPECT_EQ(v.run.cells[1] & 0x0F, 14);  // in the colours then in force
  EXPECT_EQ(v.run.sleeps, std::vector<std::uint32_t>{800});
  const FileState after = StateOf(dir);
  EXPECT_EQ(after.users, before.users);
  EXPECT_EQ(after.records, before.records);
  EXPECT_EQ(after.users_inode, before.users_inode);
}

TEST(ViewRecord, EscWithoutAChangeTouchesNoFile) {
  TempDir dir;
  WriteBoard(dir);
  const FileState before = StateOf(dir);
  // An edit that ends with the same text is no change either.
  Viewed v = View(dir, 1, {keys::Plain('C'), keys::Backspace(), keys::Plain('Y'), keys::Enter(),
                           keys::Plain('s'), keys::Text("10")[0], keys::Text("10")[1], keys::Enter(), keys::Esc()});
  ASSERT_EQ(v.run.exit_code, 0);
  EXPECT_EQ(v.run.keys_left, 0u);
  const FileState after = StateOf(dir);
  EXPECT_EQ(after.users_inode, before.users_inode);
  EXPECT_EQ(after.records_inode, before.records_inode);
  EXPECT_EQ(after.users, before.users);
  EXPECT_EQ(after.records, before.records);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"FORM1.TXT", "FORM2.TXT", "FORM3.TXT", "MARAVIND.CFG",
                                                  "PCBOARD.DAT", "RECORDS.DAT", "USERS", "VARNEK.CNF"}));
}

// The key set: codes count, not where they come from.
struct KeyCase {
  const char* name;
  std::vector<ScriptedKey> keys;  // Esc is added
  int forms_shown;
  std::string city;  // JOHN's city in the user file afterwards
  std::string password;
  int level;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

std::vector<ScriptedKey> Then(std::initializer_list<std::vector<ScriptedKey>> parts) {
  std::vector<ScriptedKey> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// A key for the form's key wait, thrown away there.
const std::vector<ScriptedKey> kClose = {keys::Plain('x')};
const std::vector<ScriptedKey> kEnter = {keys::Enter()};
// Text and Enter pasted at `at_ms`: all of it in one read of the terminal.
std::vector<ScriptedKey> Pasted(const std::string& text, std::uint32_t at_ms) {
  std::vector<ScriptedKey> out;
  for (char c : text + "\r") out.push_back(keys::Plain(static_cast<std::uint8_t>(c), at_ms));
  return out;
}

class ViewKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ViewKeys, ActByTheirCode) {
  const KeyCase& c = GetParam();
  TempDir dir;
  WriteBoard(dir);
  std::vector<ScriptedKey> script = c.keys;
  script.push_back(keys::Esc());
  Viewed v = View(dir, 1, script);
  ASSERT_EQ(v.run.exit_code, 0);
  EXPECT_EQ(v.run.keys_left, 0u);
  EXPECT_EQ(v.forms_shown, c.forms_shown);
  const std::string user = dir.Read("USERS").substr(0, 400);
  EXPECT_EQ(user.substr(25, 24), Field(c.city, 24));
  EXPECT_EQ(user.substr(49, 12), Field(c.password, 12));
  EXPECT_EQ(static_cast<std::uint8_t>(user[107]), c.level);
  EXPECT_EQ(static_cast<std::uint8_t>(dir.Read("RECORDS.DAT")[25]), c.level);
  EXPECT_EQ(v.levels[0], c.level);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewKeys,
    ::testing::Values(
        KeyCase{"F1ShowsACompletedForm", Then({{keys::Extended(kF1)}, kClose}), 1, "RIVERTON, WY", "SECRET", 10},
        KeyCase{"F2ForAFormNotCompletedShowsNothing", {keys::Extended(kF2)}, 0, "RIVERTON, WY", "SECRET", 10},
        KeyCase{"SemicolonIsF1AndEqualsIsF3",
                Then({{keys::Plain(';')}, kClose, {keys::Plain('=')}, kClose, {keys::Plain('<')}}), 2,
                "RIVERTON, WY", "SECRET", 10},
        KeyCase{"KeysOutsideTheSetAreIgnored",
                {keys::Plain('x'), keys::Extended(72), keys::Plain('D'), keys::Plain(13), keys::Extended(62)}, 0,
                "RIVERTON, WY", "SECRET", 10},
        KeyCase{"UpperAndLowerCaseEdit",
                Then({{keys::Plain('c')}, keys::Text("CODY"), kEnter, {keys::Plain('P')}, keys::Text("X"), kEnter,
                      {keys::Plain('S')}, keys::Text("20"), kEnter}),
                0, "RIVERTON, WYCODY", "SECRETX", 20},
        KeyCase{"F9DownAndDeleteAreCPAndS",
                Then({{keys::Extended(67)}, keys::Text("!"), kEnter, {keys::Extended(80)}, keys::Text("?"), kEnter,
                      {keys::Extended(83)}, keys::Text("44"), kEnter}),
                0, "RIVERTON, WY!", "SECRET?", 44},
        KeyCase{"APasteLongerThanTheKeyBufferIsNotCutShort",
                Then({{keys::Plain('c')}, Pasted(" 82501 FREMONT CO", 1000)}), 0, "RIVERTON, WY 82501 FREMO",
                "SECRET", 10},
        KeyCase{"AKeyLeftByTheFormWaitIsTheNextCommand",
                Then({{keys::Extended(kF1), keys::Plain('s', 100)}, keys::Text("5"), kEnter}), 1, "RIVERTON, WY",
                "SECRET", 5},
        KeyCase{"AFormKeyLeftByTheFormWaitOpensTheForm",
                Then({{keys::Extended(kF1), keys::Extended(kF3, 100)}, kClose}), 2, "RIVERTON, WY", "SECRET", 10}),
    [](const auto& p) { return std::string(p.param.name); });

// Keeps the screen as it is when each key is read: the program shows the
// screen before it waits, and each key of the script comes at one wait.
class KeyReadWatcher : public platform::ScriptedHost {
 public:
  using ScriptedHost::ScriptedHost;
  void Present(const platform::ScreenView& screen) override {
    shown.assign(screen.cells, screen.cells + 80 * 25 * 2);
    ScriptedHost::Present(screen);
  }
  void WaitForInput(platform::Keyboard& keyboard) override {
    at_reads.push_back(shown);
    ScriptedHost::WaitForInput(keyboard);
  }
  std::vector<std::uint8_t> shown;
  std::vector<std::vector<std::uint8_t>> at_reads;
};

// The record screen as DrawRecordScreen leaves it for these records.
std::vector<std::uint8_t> RecordScreen(const varnek::FormRecord& form, const varnek::UserRecord& user) {
  TempDir dir;
  std::vector<std::uint8_t> cells;
  RunResult run = RunIn(dir, {}, [&](platform::Pc& pc) {
    varnek::DrawRecordScreen(pc, form, user);
    cells = Snapshot(pc);
  });
  EXPECT_EQ(run.exit_code, 0);
  return cells;
}

// The entries inside the view, on JOHN (RIVERTON, WY, SECRET, level 10):
// Esc ends an entry and changes nothing, the view stays and takes the next
// command; extended keys and codes that are no printable character enter
// nothing; a level above 255 rings and keeps the entry open. The final Esc
// leaves the view and writes what changed, or nothing at all.
struct EntryCase {
  const char* name;
  std::vector<ScriptedKey> keys;  // the Esc that leaves the view is added
  std::string city;               // JOHN's fields afterwards: in the records, the files and on the screen
  std::string password;
  int level;
  int beeps = 0;
  // The row `row` as the last of `keys` is read, inside the entry (0: not checked).
  int row = 0;
  std::string shown;
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

const std::string kCity = "RIVERTON, WY";
const std::string kPassword = "SECRET";
const std::vector<ScriptedKey> kEsc = {keys::Esc()};
std::vector<ScriptedKey> Backspaces(int n) { return std::vector<ScriptedKey>(static_cast<std::size_t>(n), keys::Backspace()); }
// Left, F1, Delete, Home: their scan codes are K, ;, S and G.
const std::vector<ScriptedKey> kCursorAndFunctionKeys = {keys::Extended(75), keys::Extended(kF1), keys::Extended(83),
                                                         keys::Extended(71)};
std::vector<ScriptedKey> Codes(std::initializer_list<int> codes) {
  std::vector<ScriptedKey> out;
  for (int code : codes) out.push_back(keys::Plain(static_cast<std::uint8_t>(code)));
  return out;
}
// Rows 3, 4 and 5 with a text in the field on the left: the labels on the
// right begin in column 37.
std::string CityRow(const std::string& text) { return Field("  City: " + text, 36) + "Data Phone: 307-555-0102"; }
std::string LevelRow(const std::string& text) { return Field("  Level: " + text, 36) + "Protocol: Z"; }
std::string PasswordRow(const std::string& text) {
  return Field("  Password: " + text, 36) + "User Comment: likes ANSI art";
}

class ViewEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ViewEntries, EndAndFilterAsTheKeysSay) {
  const EntryCase& c = GetParam();
  TempDir dir;
  WriteBoard(dir);
  const FileState before = StateOf(dir);
  std::vector<ScriptedKey> script = c.keys;
  script.push_back(keys::Esc());
  KeyReadWatcher host(script);
  platform::RunOptions options;
  options.directory = dir.path();
  options.environment = std::map<std::string, std::string>{};
  Viewed v;
  {
    platform::Pc pc(host, options);
    ASSERT_EQ(pc.Run([&](platform::Pc& p) { ViewOn(p, 1, false, v); }), 0);
  }
  EXPECT_EQ(host.KeysLeft(), 0u);
  EXPECT_EQ(host.beeps(), c.beeps);
  ASSERT_EQ(host.at_reads.size(), script.size());

  // The records as the entries leave them.
  varnek::FormRecord form = FormFrom(before.records.substr(0, sizeof(varnek::FormRecord)));
  varnek::UserRecord user = UserFrom(before.users.substr(0, sizeof(varnek::UserRecord)));
  const std::string city = Field(c.city, 24), password = Field(c.password, 12);
  std::memcpy(user.City, city.data(), city.size());
  std::memcpy(user.Password, password.data(), password.size());
  user.SecurityLevel = static_cast<std::uint8_t>(c.level);
  form.Level = static_cast<std::uint8_t>(c.level);
  const bool changed = c.city != kCity || c.password != kPassword || c.level != 10;

  // The final Esc finds the record screen of those records; where nothing
  // changed, the very screen the view began with.
  EXPECT_EQ(host.at_reads.back(), RecordScreen(form, user));
  if (!changed) {
    EXPECT_EQ(host.at_reads.back(), host.at_reads.front());
  }
  if (c.row != 0) {
    EXPECT_EQ(platform::ScreenRow(host.at_reads[host.at_reads.size() - 2].data(), c.row), c.shown);
  }

  const FileState after = StateOf(dir);
  if (!changed) {
    EXPECT_EQ(after.users, before.users);
    EXPECT_EQ(after.records, before.records);
    EXPECT_EQ(after.users_inode, before.users_inode);
    EXPECT_EQ(after.records_inode, before.records_inode);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"FORM1.TXT", "FORM2.TXT", "FORM3.TXT", "MARAVIND.CFG",
                                                    "PCBOARD.DAT", "RECORDS.DAT", "USERS", "VARNEK.CNF"}));
    return;
  }
  std::memcpy(user.SysopComment, varnek::kVarnekStamp, sizeof(user.SysopComment));
  EXPECT_EQ(after.users.substr(0, 400), BytesOf(user));
  EXPECT_EQ(after.users.substr(400), before.users.substr(400));
  EXPECT_EQ(after.records.substr(0, sizeof(varnek::FormRecord)), BytesOf(form));
  EXPECT_EQ(after.records.substr(sizeof(varnek::FormRecord)), before.records.substr(sizeof(varnek::FormRecord)));
  EXPECT_EQ(v.levels[0], c.level);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewEntries,
    ::testing::Values(
        EntryCase{"EscInTheCityAtOnce", Then({{keys::Plain('c')}, kEsc}), kCity, kPassword, 10},
        EntryCase{"EscInTheCityAfterChanges",
                  Then({{keys::Plain('c')}, Backspaces(3), keys::Text("X"), kEsc}), kCity, kPassword, 10, 0, 3,
                  CityRow("RIVERTON,X")},
        // Esc and Left after an entry cancelled are keys of the record screen
        // again: Esc leaves it, Left and Enter are ignored there.
        EntryCase{"EscLeftEnterAfterErasing",
                  Then({{keys::Plain('c')}, Backspaces(3), kEsc, {keys::Extended(75), keys::Enter()}}), kCity,
                  kPassword, 10},
        EntryCase{"EscInTheCityThenALevel",
                  Then({{keys::Plain('c')}, keys::Text("X"), kEsc, {keys::Plain('s')}, keys::Text("20"), kEnter}),
                  kCity, kPassword, 20},
        EntryCase{"ACityChangeOutlivesALaterCancelledOne",
                  Then({{keys::Plain('C')}, keys::Text("X"), kEnter, {keys::Plain('C')}, Backspaces(13), kEsc}),
                  "RIVERTON, WYX", kPassword, 10},
        EntryCase{"EscInThePasswordAtOnce", Then({{keys::Plain('p')}, kEsc}), kCity, kPassword, 10},
        EntryCase{"EscInThePasswordAfterChanges",
                  Then({{keys::Plain('P')}, Backspaces(6), keys::Text("OPENSESAME"), kEsc}), kCity, kPassword, 10, 0,
                  5, PasswordRow("OPENSESAME")},
        EntryCase{"EscInThePasswordThenACity",
                  Then({{keys::Plain('p')}, keys::Text("X"), kEsc, {keys::Plain('c')}, keys::Text("!"), kEnter}),
                  "RIVERTON, WY!", kPassword, 10},
        EntryCase{"EscInTheLevelAtOnce", Then({{keys::Plain('s')}, kEsc}), kCity, kPassword, 10},
        EntryCase{"EscInTheLevelAfterTyping", Then({{keys::Plain('S')}, keys::Text("20"), kEsc}), kCity, kPassword,
                  10, 0, 4, LevelRow("20")},
        EntryCase{"EscInTheLevelThenAPassword",
                  Then({{keys::Plain('s')}, keys::Text("7"), kEsc, {keys::Plain('p')}, keys::Text("!"), kEnter}),
                  kCity, "SECRET!", 10},
        EntryCase{"CursorAndFunctionKeysInsideTheCity",
                  Then({{keys::Plain('c')}, kCursorAndFunctionKeys, keys::Text("!"), kEnter}), "RIVERTON, WY!",
                  kPassword, 10, 0, 3, CityRow("RIVERTON, WY!")},
        EntryCase{"CursorAndFunctionKeysInsideThePassword",
                  Then({{keys::Plain('p')}, kCursorAndFunctionKeys, kEnter}), kCity, kPassword, 10},
        EntryCase{"AltKeysWithDigitScanCodesInsideTheLevel",
                  Then({{keys::Plain('s'), keys::Extended(49), keys::Extended(48)}, keys::Text("5"), kEnter}), kCity,
                  kPassword, 5},
        EntryCase{"Codes31To128InsideTheCity",
                  Then({{keys::Plain('c')}, Codes({31, 32, 126, 127, 128}), kEnter}), "RIVERTON, WY ~", kPassword,
                  10, 0, 3, CityRow("RIVERTON, WY ~")},
        EntryCase{"BackspaceAtTheStartOfTheCity",
                  Then({{keys::Plain('c')}, Backspaces(14), keys::Text("A"), kEnter}), "A", kPassword, 10, 0, 3,
                  CityRow("A")},
        EntryCase{"BackspaceAtTheStartOfTheLevel", Then({{keys::Plain('s')}, Backspaces(2), kEsc}), kCity,
                  kPassword, 10, 0, 4, LevelRow("")},
        EntryCase{"Level0", Then({{keys::Plain('s')}, keys::Text("0"), kEnter}), kCity, kPassword, 0},
        EntryCase{"Level044", Then({{keys::Plain('s')}, keys::Text("044"), kEnter}), kCity, kPassword, 44},
        EntryCase{"Level255", Then({{keys::Plain('s')}, keys::Text("255"), kEnter}), kCity, kPassword, 255},
        EntryCase{"Level256RingsThenBackspaceEnterGives25",
                  Then({{keys::Plain('s')}, keys::Text("256"), kEnter, {keys::Backspace()}, kEnter}), kCity,
                  kPassword, 25, 1},
        EntryCase{"Level256RingsThenBackspace5EnterGives255",
                  Then({{keys::Plain('s')}, keys::Text("256"), kEnter, {keys::Backspace()}, keys::Text("5"), kEnter}),
                  kCity, kPassword, 255, 1, 4, LevelRow("255")},
        EntryCase{"Level256StaysOnScreenAfterTheBell",
                  Then({{keys::Plain('s')}, keys::Text("256"), kEnter, kEsc}), kCity, kPassword, 10, 1, 4,
                  LevelRow("256")},
        EntryCase{"Level999RingsAndEscKeepsTheLevel",
                  Then({{keys::Plain('s')}, keys::Text("999"), kEnter, kEsc}), kCity, kPassword, 10, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ViewRecord, EscDuringTheFormWaitLeavesTheFormAndTheView) {
  TempDir dir;
  WriteBoard(dir);
  Viewed v = View(dir, 1, {keys::Extended(kF1), keys::Plain(27, 300)});
  ASSERT_EQ(v.run.exit_code, 0);
  EXPECT_EQ(v.forms_shown, 1);
  EXPECT_EQ(v.run.keys_left, 0u);
}

TEST(ViewRecord, AnEditUndoneByASecondEditStillWritesTheStamp) {
  TempDir dir;
  WriteBoard(dir);
  const FileState before = StateOf(dir);
  std::vector<ScriptedKey> script = {keys::Plain('C')};
  for (int i = 0; i < 12; ++i) script.push_back(keys::Backspace());
  script.push_back(keys::Plain('X'));
  script.push_back(keys::Enter());
  script.push_back(keys::Plain('C'));
  script.push_back(keys::Backspace());
  for (const auto& k : keys::Text("RIVERTON, WY")) script.push_back(k);
  script.push_back(keys::Enter());
  script.push_back(keys::Esc());
  Viewed v = View(dir, 1, script);
  ASSERT_EQ(v.run.exit_code, 0);
  std::string expected_user = before.users.substr(0, 400);
  expected_user.replace(153, 30, "Via Varnek by Dravon [QZR]    ");
  const FileState after = StateOf(dir);
  EXPECT_EQ(after.users.substr(0, 400), expected_user);
  EXPECT_EQ(after.users.substr(400), before.users.substr(400));
  EXPECT_EQ(after.records, before.records);  // the level did not change: not written
  EXPECT_EQ(after.records_inode, before.records_inode);
  EXPECT_EQ(v.run.Row(1), "Writing changes to Userfile..");
  EXPECT_EQ(v.run.Row(2), "Writing changes to RECORDS.DAT...");
}

// Notes the screen as shown at the first delay the program asks for.
class FirstDelayWatcher : public platform::ScriptedHost {
 public:
  using ScriptedHost::ScriptedHost;
  void Present(const platform::ScreenView& screen) override {
    shown.assign(screen.cells, screen.cells + 80 * 25 * 2);
    ScriptedHost::Present(screen);
  }
  void Sleep(std::uint32_t ms, platform::Keyboard& keyboard) override {
    if (at_first_delay.empty()) at_first_delay = shown;
    ScriptedHost::Sleep(ms, keyboard);
  }
  std::vector<std::uint8_t> shown, at_first_delay;
};

// C and P in an encrypted user file: a line in light red below the fields
// says why, for two seconds or until the next key, and nothing changes; the
// record screen then comes back whole. Esc writes nothing.
struct RefusalCase {
  const char* name;
  std::uint8_t key;
  std::uint32_t next_key_ms;  // when the Esc that follows arrives
  std::string notice;
  std::vector<std::uint32_t> delays;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

const std::string kCityNotice = "The city cannot be changed in an encrypted user file.";
const std::string kPasswordNotice = "The password cannot be changed in an encrypted user file.";

class EncryptedEdit : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(EncryptedEdit, IsRefusedOnTheScreenAndChangesNothing) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  WriteEncryptedBoard(dir);
  const FileState before = StateOf(dir);
  FirstDelayWatcher host({keys::Plain(c.key), keys::Plain(27, c.next_key_ms)});
  platform::RunOptions options;
  options.directory = dir.path();
  options.environment = std::map<std::string, std::string>{};
  Viewed v;
  {
    platform::Pc pc(host, options);
    ASSERT_EQ(pc.Run([&](platform::Pc& p) { ViewOn(p, 1, true, v); }), 0);
  }
  EXPECT_EQ(host.KeysLeft(), 0u);
  EXPECT_EQ(host.sleeps(), c.delays);
  const std::uint8_t* during = host.at_first_delay.data();
  ASSERT_FALSE(host.at_first_delay.empty());
  EXPECT_EQ(platform::ScreenRow(during, 8), "  " + c.notice);
  for (int col = 3; col < 3 + static_cast<int>(c.notice.size()); ++col)
    EXPECT_EQ(AttrAt(host.at_first_delay, col, 8), 0x0C) << col;
  // Around it the record screen as drawn, the fields untouched.
  EXPECT_EQ(platform::ScreenRow(during, 3), "  City: (encrypted)                 Data Phone: (encrypted)");
  EXPECT_EQ(platform::ScreenRow(during, 5), "  Password: (encrypted)             User Comment: (encrypted)");
  EXPECT_EQ(platform::ScreenRow(during, 23), "    F1-F3 = View Maravinds");
  // Afterwards the screen is drawn again, without the line.
  EXPECT_EQ(platform::ScreenRow(host.last_cells().data(), 8), "");
  EXPECT_EQ(platform::ScreenRow(host.last_cells().data(), 5),
            "  Password: (encrypted)             User Comment: (encrypted)");
  const FileState after = StateOf(dir);
  EXPECT_EQ(after.users_inode, before.users_inode);
  EXPECT_EQ(after.records_inode, before.records_inode);
  EXPECT_EQ(after.users, before.users);
  EXPECT_EQ(after.records, before.records);
}

const std::vector<std::uint32_t> kTwoSeconds(40, 50);

INSTANTIATE_TEST_SUITE_P(
    Cases, EncryptedEdit,
    ::testing::Values(RefusalCase{"C", 'C', 5000, kCityNotice, kTwoSeconds},
                      RefusalCase{"LowerCaseC", 'c', 5000, kCityNotice, kTwoSeconds},
                      RefusalCase{"P", 'P', 5000, kPasswordNotice, kTwoSeconds},
                      RefusalCase{"LowerCaseP", 'p', 5000, kPasswordNotice, kTwoSeconds},
                      RefusalCase{"AKeyEndsTheNoticeEarly", 'C', 120, kCityNotice, {50, 50, 50}}),
    [](const auto& p) { return std::string(p.param.name); });

// The keys typed after C are the screen's commands again: S edits the level.
TEST(ViewRecord, TheKeysAfterARefusedEditAreCommands) {
  TempDir dir;
  WriteEncryptedBoard(dir);
  const std::string city = dir.Read("USERS").substr(25, 24);
  Viewed v = View(dir, 1, Then({{keys::Plain('C'), keys::Plain('S')}, keys::Text("33"), kEnter, {keys::Esc()}}),
                  true);
  ASSERT_EQ(v.run.exit_code, 0);
  EXPECT_EQ(v.run.keys_left, 0u);
  EXPECT_TRUE(v.run.sleeps.empty()) << "the S already waiting ended the notice at once";
  EXPECT_EQ(v.levels[0], 33);
  EXPECT_EQ(dir.Read("USERS").substr(25, 24), city);
}

// The whole program on an encrypted board: the start reads PCBOARD.DAT, C
// is refused, S changes the level, and Esc writes the level into both files
// with every other byte as it was, the encrypted SysOp comment unstamped.
TEST(ViewRecord, InAnEncryptedUserFileSWritesTheLevelAndLeavesTheSysopComment) {
  TempDir dir;
  WriteEncryptedBoard(dir);
  const FileState before = StateOf(dir);
  std::vector<ScriptedKey> script = {keys::Enter(), keys::Plain('C'), keys::Plain('S')};
  for (const auto& k : keys::Text("77")) script.push_back(k);
  script.push_back(keys::Enter());
  script.push_back(keys::Esc());  // leaves the record view
  script.push_back(keys::Esc());  // leaves the list
  RunResult run = RunIn(dir, {.keys = script});
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.keys_left, 0u);
  std::string users = before.users;
  users[107] = 77;
  std::string records = before.records;
  records[25] = 77;
  const FileState after = StateOf(dir);
  EXPECT_EQ(after.users.substr(153, 30), before.users.substr(153, 30));
  EXPECT_EQ(after.users, users);
  EXPECT_EQ(after.records, records);
}

// The whole program: the list, Enter on a record of page 2, a level change,
// and the list again on the same page with the same record marked.
TEST(ViewRecord, TheListComesBackOnTheSamePageAndShowsTheNewLevel) {
  TempDir dir;
  WriteBoard(dir);
  std::vector<std::uint8_t> list_after;
  std::vector<ScriptedKey> script = {keys::Extended(81), keys::Extended(80), keys::Enter(), keys::Plain('S')};
  for (const auto& k : keys::Text("77")) script.push_back(k);
  script.push_back(keys::Enter());
  script.push_back(keys::Esc());  // leaves the record view
  script.push_back(keys::Esc());  // leaves the list
  RunResult run = RunIn(dir, {.keys = script, .before = [&](platform::Pc& pc) {
                                platform::SetInterruptTrace(pc, [&](std::uint8_t number, const platform::Registers& r) {
                                  // The shutdown shows the cursor before it restores the font.
                                  if (number == 0x10 && r.ah() == 0x01 && r.cx == 0x0706) list_after = Snapshot(pc);
                                });
                              }});
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_FALSE(list_after.empty());
  const std::string row5 = platform::ScreenRow(list_after.data(), 5);
  EXPECT_NE(row5.find(" 22. CALLER 22" + std::string(21, ' ') + "77 "), std::string::npos) << row5;
  EXPECT_NE(platform::ScreenRow(list_after.data(), 4).find(" 21. CALLER 21"), std::string::npos);
  const std::uint8_t marker = CharAt(list_after, 3, 5);
  EXPECT_GE(marker, 167);
  EXPECT_LE(marker, 170);
  EXPECT_EQ(static_cast<std::uint8_t>(dir.Read("RECORDS.DAT")[21 * 23066 + 25]), 77);
  EXPECT_EQ(static_cast<std::uint8_t>(dir.Read("USERS")[20 * 400 + 107]), 77);
}

}  // namespace
