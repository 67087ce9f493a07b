// The file-format writers and the demo board they build.
#include "demo_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace fs = std::filesystem;
using demo::Caller;

namespace {

// A fresh directory per test, removed afterwards.
class BoardFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           (std::string("varnek-tools-") + info->test_suite_name() + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

std::vector<std::string> SplitCrlf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text does not end in CR LF: " << text.substr(start);
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The string held by a length-prefixed field.
std::string FieldText(const std::string& bytes, std::size_t offset) {
  return bytes.substr(offset + 1, static_cast<unsigned char>(bytes[offset]));
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Resolves a relative DOS name against `dir` the way the program does: backslashes
// separate components, and a component without an exact match takes the entry that
// matches it case-insensitively. `exact_only` turns the second rule off.
std::optional<fs::path> ResolveDos(const fs::path& dir, const std::string& dos, bool exact_only = false) {
  fs::path at = dir;
  std::size_t start = 0;
  while (start <= dos.size()) {
    const std::size_t end = std::min(dos.find('\\', start), dos.size());
    const std::string part = dos.substr(start, end - start);
    if (part.empty()) return std::nullopt;
    if (fs::exists(at / part)) {
      at /= part;
    } else if (exact_only || !fs::is_directory(at)) {
      return std::nullopt;
    } else {
      std::optional<fs::path> found;
      for (const auto& entry : fs::directory_iterator(at))
        if (SameIgnoringCase(entry.path().filename().string(), part)) found = entry.path();
      if (!found) return std::nullopt;
      at = *found;
    }
    start = end + 1;
  }
  return at;
}

// A caller whose every field and answer is distinct, to find misplaced bytes.
Caller DistinctCaller() {
  Caller c;
  c.name = "ALICE EXAMPLE";
  c.level = 200;
  c.city = "SPRINGFIELD, IL";
  c.password = "SECRET";
  c.phone = "(217)555-0101";
  c.data_phone = "(217)555-0102";
  c.protocol = 'Y';
  c.user_comment = "Likes doors";
  c.sysop_comment = "Verified";
  for (int form = 0; form < 3; ++form)
    for (int answer = 1; answer <= 30; ++answer)
      c.answers[static_cast<std::size_t>(form)].push_back("F" + std::to_string(form + 1) + "A" +
                                                          std::to_string(answer));
  return c;
}

// ---- Field helpers -------------------------------------------------------------

struct FixedCase {
  std::string text;
  std::size_t width;
  std::string expected;
};

TEST(FixedField, PadsWithBlanksAndCutsToWidth) {
  const std::vector<FixedCase> cases = {
      {"ABC", 5, "ABC  "},
      {"ABCDEFG", 5, "ABCDE"},
      {"ABCDE", 5, "ABCDE"},
      {"", 3, "   "},
      {"RAM\xA2N", 7, "RAM\xA2N  "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(demo::FixedField(c.text, c.width), c.expected) << "text \"" << c.text << "\" width " << c.width;
}

struct PrefixedCase {
  std::size_t text_length;
  std::size_t size;
  std::size_t expected_length;
};

TEST(LengthPrefixed, LengthByteTextThenZeros) {
  const std::vector<PrefixedCase> cases = {
      {0, 256, 0}, {1, 256, 1}, {255, 256, 255}, {300, 256, 255}, {12, 13, 12}, {20, 13, 12},
  };
  for (const auto& c : cases) {
    std::string text;
    for (std::size_t i = 0; i < c.text_length; ++i) text += static_cast<char>('a' + i % 26);
    const std::string field = demo::LengthPrefixed(text, c.size);
    SCOPED_TRACE("text of " + std::to_string(c.text_length) + " in " + std::to_string(c.size));
    ASSERT_EQ(field.size(), c.size);
    EXPECT_EQ(static_cast<unsigned char>(field[0]), c.expected_length);
    EXPECT_EQ(field.substr(1, c.expected_length), text.substr(0, c.expected_length));
    EXPECT_EQ(field.substr(1 + c.expected_length), std::string(c.size - 1 - c.expected_length, '\0'));
  }
}

// ---- FormRecord ----------------------------------------------------------------

TEST(FormRecordBytes, LayoutOfNameLevelAndEveryAnswer) {
  const Caller c = DistinctCaller();
  const std::string record = demo::FormRecordBytes(c);
  ASSERT_EQ(record.size(), 23066u);
  EXPECT_EQ(record.substr(0, 25), demo::FixedField("ALICE EXAMPLE", 25));
  EXPECT_EQ(static_cast<unsigned char>(record[25]), 200);
  EXPECT_EQ(demo::AnswerOffset(1, 1), 26u);
  EXPECT_EQ(demo::AnswerOffset(2, 1), 7706u);
  EXPECT_EQ(demo::AnswerOffset(3, 1), 15386u);
  EXPECT_EQ(demo::AnswerOffset(3, 30) + 256, 23066u);
  for (int form = 1; form <= 3; ++form)
    for (int answer = 1; answer <= 30; ++answer) {
      const std::size_t at = demo::AnswerOffset(form, answer);
      const std::string expected = "F" + std::to_string(form) + "A" + std::to_string(answer);
      EXPECT_EQ(record.substr(at, 256), demo::LengthPrefixed(expected))
          << "form " << form << " answer " << answer << " at " << at;
    }
}

TEST(FormRecordBytes, UnusedAnswersZeroLongTextCutExtraAnswersDropped) {
  Caller c;
  c.name = "CHRISTOPHER MONTGOMERY-WHITFIELD";
  c.answers[1] = {std::string(300, 'x')};
  c.answers[2].assign(31, "more");
  c.answers[2][30] = "thirty-first";
  const std::string record = demo::FormRecordBytes(c);
  ASSERT_EQ(record.size(), 23066u);
  EXPECT_EQ(record.substr(0, 25), "CHRISTOPHER MONTGOMERY-WH");
  EXPECT_EQ(record.substr(26, 7680), std::string(7680, '\0')) << "form 1 has no answers";
  EXPECT_EQ(static_cast<unsigned char>(record[demo::AnswerOffset(2, 1)]), 255);
  EXPECT_EQ(record.substr(demo::AnswerOffset(2, 2)).substr(0, 256 * 29), std::string(256 * 29, '\0'));
  EXPECT_EQ(record.find("thirty-first"), std::string::npos);
  EXPECT_EQ(FieldText(record, demo::AnswerOffset(3, 30)), "more");
}

// ---- UserRecord ----------------------------------------------------------------

TEST(UserRecordBytes, FieldsAtTheirOffsetsBlankPadded) {
  const Caller c = DistinctCaller();
  const std::string record = demo::UserRecordBytes(c);
  ASSERT_EQ(record.size(), 400u);
  struct Expect {
    std::size_t offset, width;
    std::string text;
  };
  const std::vector<Expect> fields = {
      {0, 25, "ALICE EXAMPLE"},  {25, 24, "SPRINGFIELD, IL"}, {49, 12, "SECRET"},
      {61, 13, "(217)555-0102"}, {74, 13, "(217)555-0101"},   {99, 1, "Y"},
      {123, 30, "Likes doors"},  {153, 30, "Verified"},
  };
  for (const auto& f : fields)
    EXPECT_EQ(record.substr(f.offset, f.width), demo::FixedField(f.text, f.width)) << "field at " << f.offset;
  EXPECT_EQ(static_cast<unsigned char>(record[107]), 200);
}

TEST(UserRecordBytes, LongValuesCutAtTheirFieldsWithoutSpillingOver) {
  Caller c;
  c.name = std::string(40, 'N');
  c.city = std::string(40, 'C');
  c.password = std::string(40, 'P');
  c.data_phone = std::string(40, 'D');
  c.phone = std::string(40, 'H');
  c.user_comment = std::string(40, 'U');
  c.sysop_comment = std::string(40, 'S');
  const std::string record = demo::UserRecordBytes(c);
  EXPECT_EQ(record.substr(0, 87), std::string(25, 'N') + std::string(24, 'C') + std::string(12, 'P') +
                                      std::string(13, 'D') + std::string(13, 'H'));
  EXPECT_EQ(record.substr(123, 60), std::string(30, 'U') + std::string(30, 'S'));
}

TEST(UserRecordBytes, BaseRecordCarriedThroughOutsideTheFields) {
  Caller c = DistinctCaller();
  c.user_record_base.assign(400, '\xEE');
  const std::string record = demo::UserRecordBytes(c);
  ASSERT_EQ(record.size(), 400u);
  EXPECT_EQ(record.substr(183), std::string(400 - 183, '\xEE'));
  // Bytes between the interpreted fields that this writer leaves alone.
  for (std::size_t at : {100u, 115u, 120u, 122u}) EXPECT_EQ(record[at], '\xEE') << "byte " << at;
  EXPECT_EQ(record.substr(0, 25), demo::FixedField("ALICE EXAMPLE", 25));
}

// ---- Record files --------------------------------------------------------------

TEST_F(BoardFiles, RecordFilesHoldOneRecordPerCallerInOrder) {
  std::vector<Caller> callers(3, DistinctCaller());
  callers[1].name = "BOB";
  callers[2].name = "CAROL";
  demo::WriteRecordsDat(dir_ / "RECORDS.DAT", callers);
  demo::WriteUserFile(dir_ / "USERS", callers);
  const std::string records = demo::ReadFileBytes(dir_ / "RECORDS.DAT");
  const std::string users = demo::ReadFileBytes(dir_ / "USERS");
  ASSERT_EQ(records.size(), 3 * 23066u);
  ASSERT_EQ(users.size(), 3 * 400u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(records.substr(i * 23066, 23066), demo::FormRecordBytes(callers[i])) << "record " << i + 1;
    EXPECT_EQ(users.substr(i * 400, 400), demo::UserRecordBytes(callers[i])) << "user " << i + 1;
  }
}

TEST_F(BoardFiles, WriterFailureNamesTheFile) {
  const fs::path missing = dir_ / "NO-SUCH-DIR" / "RECORDS.DAT";
  try {
    demo::WriteRecordsDat(missing, {DistinctCaller()});
    FAIL() << "no error for " << missing;
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("RECORDS.DAT"), std::string::npos) << e.what();
  }
}

// ---- Text configuration files --------------------------------------------------

TEST(MaravindConfigLines, FixedLinesThenThreeLinesPerForm) {
  demo::MaravindConfig config;
  config.title = "anything";
  config.flag1 = true;
  config.flag2 = false;
  config.flag3 = true;
  config.number_value = 42;
  config.text_value = "some text";
  config.forms = {{"A:\\ONE.TXT", "First", true}, {"two.txt", "Second", false}};
  const std::vector<std::string> expected = {
      "anything", "2", "Yes", "No", "Yes", "42", "some text",
      "A:\\ONE.TXT", "First", "Yes", "two.txt", "Second", "No"};
  EXPECT_EQ(demo::MaravindConfigLines(config), expected);

  config.form_count = 0;  // a count that differs from the entries is written as given
  EXPECT_EQ(demo::MaravindConfigLines(config)[1], "0");
}

TEST_F(BoardFiles, MaravindConfigFileIsCrlfLines) {
  demo::WriteMaravindConfig(dir_ / "M.CFG", std::vector<demo::FormEntry>{{"F1.TXT", "Form one", true}});
  const std::string bytes = demo::ReadFileBytes(dir_ / "M.CFG");
  const std::vector<std::string> lines = SplitCrlf(bytes);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1], "1");
  EXPECT_EQ(lines[7], "F1.TXT");  // line 8: template of form 1
  EXPECT_EQ(lines[8], "Form one");
  EXPECT_EQ(lines[9], "Yes");
  EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << "every LF follows a CR";
}

TEST_F(BoardFiles, PcboardDatHasTheUserFileOnLine29) {
  demo::WritePcboardDat(dir_ / "PCBOARD.DAT", "D:\\PCB\\MAIN\\USERS");
  const std::vector<std::string> lines = SplitCrlf(demo::ReadFileBytes(dir_ / "PCBOARD.DAT"));
  ASSERT_GT(lines.size(), 29u);
  EXPECT_EQ(lines[28], "D:\\PCB\\MAIN\\USERS");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "D:\\PCB\\MAIN\\USERS"), 1);
  EXPECT_NE(lines[0].find("PCBoard"), std::string::npos);
}

TEST(VarnekCnfBytes, ThreeFieldsOf256Bytes) {
  const std::string bytes = demo::VarnekCnfBytes("PCB\\PCBOARD.DAT", "pcb\\users", std::string(300, 'm'));
  ASSERT_EQ(bytes.size(), 768u);
  EXPECT_EQ(bytes.substr(0, 256), demo::LengthPrefixed("PCB\\PCBOARD.DAT"));
  EXPECT_EQ(bytes.substr(256, 256), demo::LengthPrefixed("pcb\\users"));
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 15);
  EXPECT_EQ(static_cast<unsigned char>(bytes[256]), 9);
  EXPECT_EQ(static_cast<unsigned char>(bytes[512]), 255);
  EXPECT_EQ(bytes.substr(513), std::string(255, 'm'));
  EXPECT_EQ(bytes.substr(16, 240), std::string(240, '\0'));
}

// ---- The demo board ------------------------------------------------------------

struct Board {
  std::string cnf;
  std::string records;
  std::string users;
  std::vector<std::string> maravind;
};

// Reads the board through the names stored in its files, as the program would.
Board ReadBoardThroughItsNames(const fs::path& dir) {
  Board b;
  b.cnf = demo::ReadFileBytes(dir / "VARNEK.CNF");
  EXPECT_EQ(b.cnf.size(), 768u);
  const std::string pcboard_dat = FieldText(b.cnf, 0);
  const std::string user_file = FieldText(b.cnf, 256);
  const std::string form_config = FieldText(b.cnf, 512);
  for (const std::string& name : {pcboard_dat, user_file, form_config})
    EXPECT_TRUE(ResolveDos(dir, name)) << "VARNEK.CNF names " << name << ", which does not resolve";
  const std::vector<std::string> pcb = SplitCrlf(demo::ReadFileBytes(*ResolveDos(dir, pcboard_dat)));
  EXPECT_EQ(pcb.at(28), user_file) << "line 29 of PCBOARD.DAT and VARNEK.CNF agree";
  b.records = demo::ReadFileBytes(dir / "RECORDS.DAT");
  b.users = demo::ReadFileBytes(*ResolveDos(dir, user_file));
  b.maravind = SplitCrlf(demo::ReadFileBytes(*ResolveDos(dir, form_config)));
  return b;
}

TEST_F(BoardFiles, DemoBoardNamesOnlyFilesThatExist) {
  const demo::DemoBoard board = demo::MakeDemoBoard(dir_);
  for (const fs::path& file : board.files) EXPECT_TRUE(fs::is_regular_file(file)) << file;
  const Board b = ReadBoardThroughItsNames(dir_);

  ASSERT_GE(b.maravind.size(), 16u);
  EXPECT_EQ(b.maravind[1], "3");
  bool needs_case_folding = !ResolveDos(dir_, FieldText(b.cnf, 256), true);
  for (int form = 1; form <= 3; ++form) {
    const std::string& name = b.maravind[static_cast<std::size_t>(4 + 3 * form)];  // line 5 + 3i
    EXPECT_TRUE(ResolveDos(dir_, name)) << "template of form " << form << ": " << name;
    needs_case_folding = needs_case_folding || !ResolveDos(dir_, name, true);
    const std::string flag = b.maravind[static_cast<std::size_t>(6 + 3 * form)];
    EXPECT_TRUE(flag == "Yes" || flag == "No") << flag;
  }
  EXPECT_TRUE(needs_case_folding) << "some stored name should differ in case from the disk";
  EXPECT_EQ(b.records.size(), 45u * 23066);
  EXPECT_EQ(b.users.size() % 400, 0u);
  EXPECT_EQ(board.records, 45u);
  EXPECT_EQ(board.users, b.users.size() / 400);
}

TEST_F(BoardFiles, DemoBoardCallersMeetTheirUserRecords) {
  demo::MakeDemoBoard(dir_);
  const Board b = ReadBoardThroughItsNames(dir_);
  std::multiset<std::string> user_names;
  for (std::size_t at = 0; at < b.users.size(); at += 400) user_names.insert(b.users.substr(at, 25));

  const std::string missing = demo::FixedField(demo::kCallerWithoutUser, 25);
  const std::string twice = demo::FixedField(demo::kCallerTwiceInUsers, 25);
  bool accents = false;
  for (std::size_t at = 0; at < b.records.size(); at += 23066) {
    const std::string name = b.records.substr(at, 25);
    const std::size_t expected = name == missing ? 0 : name == twice ? 2 : 1;
    EXPECT_EQ(user_names.count(name), expected) << "user records named \"" << name << "\"";
    for (char ch : name) {
      const auto u = static_cast<unsigned char>(ch);
      accents = accents || (u >= 160 && u <= 170);
      EXPECT_TRUE(ch < 'a' || ch > 'z') << "names are upper case: " << name;
    }
  }
  EXPECT_TRUE(accents) << "one name holds code page 437 letters 160 to 170";
}

TEST_F(BoardFiles, DemoBoardHasCompletedAndEmptyForms) {
  demo::MakeDemoBoard(dir_);
  const std::string records = demo::ReadFileBytes(dir_ / "RECORDS.DAT");
  std::array<int, 3> completed{};
  int none = 0;
  int answers_without_first = 0;
  for (std::size_t at = 0; at < records.size(); at += 23066) {
    int forms = 0;
    for (int form = 1; form <= 3; ++form) {
      const bool done = records[at + demo::AnswerOffset(form, 1)] != '\0';
      forms += done;
      completed[static_cast<std::size_t>(form - 1)] += done;
      if (!done && records[at + demo::AnswerOffset(form, 2)] != '\0') ++answers_without_first;
    }
    none += forms == 0;
  }
  for (int form = 0; form < 3; ++form) EXPECT_GT(completed[static_cast<std::size_t>(form)], 0) << "form " << form + 1;
  EXPECT_GT(none, 0);
  EXPECT_GT(answers_without_first, 0) << "a form with answers but answer 1 empty";
}

// Each template needs a "*" for every answer that any caller gave, before its end.
TEST(TemplateBytes, EnoughMarksForTheAnswersAndTheirFeatures) {
  const std::vector<Caller> callers = demo::DemoCallers();
  for (int form = 1; form <= 3; ++form) {
    const std::string t = demo::TemplateBytes(form);
    const std::string body = t.substr(0, t.find('\x1A'));
    std::size_t most = 0;
    for (const Caller& c : callers) most = std::max(most, c.answers[static_cast<std::size_t>(form - 1)].size());
    const auto marks = static_cast<std::size_t>(std::count(body.begin(), body.end(), '*'));
    EXPECT_EQ(marks, most) << "form " << form;
  }
  const std::string ansi = demo::TemplateBytes(2);
  for (const char* seq : {"\x1B[2J", "\x1B[1;1H", "\x1B[1;33;44m", "\x1B[2C", "\x1B[0m"})
    EXPECT_NE(ansi.find(seq), std::string::npos) << "ANSI template lacks " << seq + 1;
  const std::string last = demo::TemplateBytes(3);
  const std::size_t eof = last.find('\x1A');
  ASSERT_NE(eof, std::string::npos);
  EXPECT_NE(last.find('*', eof), std::string::npos) << "a mark after the Ctrl-Z must never be used";
  EXPECT_THROW(demo::TemplateBytes(4), std::invalid_argument);
}

TEST_F(BoardFiles, DemoBoardIsTheSameOnEveryRun) {
  const demo::DemoBoard first = demo::MakeDemoBoard(dir_ / "a");
  demo::MakeDemoBoard(dir_ / "b");
  for (const fs::path& file : first.files) {
    const fs::path other = dir_ / "b" / fs::relative(file, dir_ / "a");
    EXPECT_EQ(demo::ReadFileBytes(file), demo::ReadFileBytes(other)) << file;
  }
}

TEST_F(BoardFiles, DemoBoardWithoutCnfLeavesOnlyThatOut) {
  demo::WriteTextFile(dir_ / "VARNEK.CNF", "from an earlier board");
  const demo::DemoBoard board = demo::MakeDemoBoard(dir_, false);
  EXPECT_FALSE(fs::exists(dir_ / "VARNEK.CNF"));
  for (const char* file : {demo::kRecordsDatFile, demo::kPcboardDatFile, demo::kUserFile, demo::kFormConfigFile})
    EXPECT_TRUE(fs::is_regular_file(dir_ / file)) << file;
  EXPECT_EQ(board.files.size(), 7u);
  // The answers to the first-run questions resolve.
  EXPECT_TRUE(ResolveDos(dir_, demo::kPcboardDatDosPath));
  EXPECT_TRUE(ResolveDos(dir_, demo::kFormConfigDosPath));
}

TEST_F(BoardFiles, BigBoardStreamsGeneratedCallers) {
  const demo::DemoBoard board = demo::MakeBigBoard(dir_, 40);
  const std::string records = demo::ReadFileBytes(dir_ / "RECORDS.DAT");
  const std::string users = demo::ReadFileBytes(dir_ / demo::kUserFile);
  ASSERT_EQ(records.size(), 40u * 23066);
  ASSERT_EQ(users.size(), 40u * 400);
  std::set<std::string> names;
  for (std::size_t i = 0; i < 40; ++i) {
    EXPECT_EQ(records.substr(i * 23066, 23066), demo::FormRecordBytes(demo::BigCaller(i))) << i;
    EXPECT_EQ(users.substr(i * 400, 25), records.substr(i * 23066, 25)) << i;
    names.insert(records.substr(i * 23066, 25));
  }
  EXPECT_EQ(names.size(), 40u) << "generated names are unique";
  EXPECT_EQ(board.records, 40u);
  ReadBoardThroughItsNames(dir_);
}

TEST(BigCaller, NamesStayUniqueWithinTwentyFiveCharacters) {
  for (std::size_t i : {0u, 207u, 208u, 32766u, 99999u, 9999999u})
    EXPECT_LE(demo::BigCaller(i).name.size(), 25u) << i;
  EXPECT_NE(demo::BigCaller(0).name, demo::BigCaller(208).name);
}

// ---- The command ---------------------------------------------------------------

#ifdef MAKE_DEMO_BOARD
int RunCommand(const std::string& args) {
  const int status = std::system((std::string(MAKE_DEMO_BOARD) + " " + args + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(BoardFiles, CommandRefusesToOverwriteABoardUnlessForced) {
  const std::string d = "'" + (dir_ / "board").string() + "'";
  ASSERT_EQ(RunCommand(d), 0);
  demo::WriteTextFile(dir_ / "board" / "RECORDS.DAT", "mine");
  EXPECT_NE(RunCommand(d), 0);
  EXPECT_EQ(demo::ReadFileBytes(dir_ / "board" / "RECORDS.DAT"), "mine");
  EXPECT_EQ(RunCommand(d + " --force"), 0);
  EXPECT_EQ(fs::file_size(dir_ / "board" / "RECORDS.DAT"), 45u * 23066);
}

TEST_F(BoardFiles, CommandOptions) {
  const std::string d = "'" + (dir_ / "b").string() + "'";
  struct Case {
    std::string args;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"", false},
      {"--bogus " + d, false},
      {"--big " + d, false},
      {"--big 0 " + d, false},
      {"--big 12x " + d, false},
      {d + " " + d + "2", false},
      {"--big 3 --no-cnf " + d, true},
  };
  for (const auto& c : cases) EXPECT_EQ(RunCommand(c.args) == 0, c.ok) << "make-demo-board " << c.args;
  EXPECT_EQ(fs::file_size(dir_ / "b" / "RECORDS.DAT"), 3u * 23066);
  EXPECT_FALSE(fs::exists(dir_ / "b" / "VARNEK.CNF"));
}

TEST_F(BoardFiles, CommandFailsWhenDirIsAFile) {
  demo::WriteTextFile(dir_ / "file", "x");
  EXPECT_NE(RunCommand("'" + (dir_ / "file").string() + "'"), 0);
}
#endif

}  // namespace
