// The export on whole boards: the output compared with expected text, the
// callers without a user record, the errors and what they leave behind, and
// a board that is never changed.
#include "export/export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "export/user_index.h"
#include "export_fixture.h"
#include "platform/runtime/testing.h"
#include "run/program.h"
#include "support/system_words.h"
#include "view/user_record.h"

namespace {

using namespace export_testing;

// Awkward answers, each as the record holds it and as CSV and JSON give it.
struct AnswerCase {
  int answer;          // 1 to 30, of form 1
  std::string stored;  // code page 437
  std::string csv;
  std::string json;
};

const std::string k255 = "The longest answer there is: " + std::string(226, 'z');

const std::vector<AnswerCase>& AwkwardAnswers() {
  static const std::vector<AnswerCase> cases = {
      {1, "Alice", "Alice", "\"Alice\""},
      {2, "Smith, Jones", "\"Smith, Jones\"", "\"Smith, Jones\""},
      {3, "say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\""},
      {4, "line 1\r\nline 2", "\"line 1\r\nline 2\"", "\"line 1\\r\\nline 2\""},
      {5, "end\x1Anot the end", "end→not the end", "\"end→not the end\""},
      {6, "\x80\x81\xE1\xFB\xB0\xFF!", "Çüß√░ !", "\"Çüß√░ !\""},
      {7, "", "", "\"\""},
      {8, "=1+1", "'=1+1", "\"=1+1\""},
      {9, "back\\slash \x01\x07\x7F", "back\\slash ☺•⌂", "\"back\\\\slash ☺•⌂\""},
      {10, std::string("nul\0inside", 10), "nul inside", "\"nul inside\""},
      {29, "", "", "\"\""},
      {30, k255, k255, "\"" + k255 + "\""},
  };
  return cases;
}

// The demo fixture: Alice answers the awkward answers, with a user record
// (her city needs quotes; two records have her name, the first is hers);
// Bob has none (the user file has him only in mixed case). Form 1's
// template is plain text, form 2's has ANSI sequences and asks a question of
// form 1 again.
struct Fixture {
  Fixture() {
    demo::Caller alice = Caller("ALICE ANDERSON", 20);
    alice.answers[0].assign(30, "");
    for (const AnswerCase& c : AwkwardAnswers()) alice.answers[0][static_cast<std::size_t>(c.answer - 1)] = c.stored;
    alice.answers[1] = {"9"};
    demo::Caller bob = Caller("BOB BROWN", 5);
    bob.answers[0] = {"yes"};
    bob.answers[1] = {"", "later answer"};

    demo::Caller alice_user = alice;
    alice_user.level = 30;  // the user file's level, apart from the record's
    alice_user.city = "SPRINGFIELD, IL";
    alice_user.user_comment = "Likes \"ANSI\"";
    alice_user.sysop_comment = "Verified";
    demo::Caller older = alice_user;
    older.city = "ELSEWHERE";
    demo::Caller mixed = bob;
    mixed.name = "Bob Brown";
    demo::Caller sysop = Caller("SYSOP", 110);

    const std::string esc = "\x1B[";
    WriteBoard(dir, {alice, bob}, {sysop, mixed, alice_user, older},
               {"  Your name: *\r\n  Where from?\t*\r\n",
                esc + "2J" + esc + "3;5H" + esc + "1;36mRating:" + esc + "0m *" + esc + "4;5HYour name: *"});
    // A byte after an answer's length is no part of it.
    std::string records = dir.Read("RECORDS.DAT");
    records[26 + 10 * 256 + 1 + 10] = 'X';
    dir.Write("RECORDS.DAT", records);
  }
  TempDir dir;
};

std::string Fallbacks(int form, int from, int to) {
  std::string names;
  for (int a = from; a <= to; ++a) names += ",form" + std::to_string(form) + "_answer" + std::to_string(a);
  return names;
}

const std::string kCsvHeader =
    "record,name,level,forms_completed,user_found,user_city,user_phone,user_data_phone,user_protocol,"
    "user_security_level,user_comment,user_sysop_comment";

std::string ExpectedCsv(bool with_passwords) {
  std::string csv = kCsvHeader + (with_passwords ? ",user_password" : "") + ",Your name:,Where from?" +
                    Fallbacks(1, 3, 30) + ",Rating:,Your name: (2)" + Fallbacks(2, 3, 30) + "\r\n";
  std::map<int, std::string> form1;
  for (const AnswerCase& c : AwkwardAnswers()) form1[c.answer] = c.csv;
  csv += "1,ALICE ANDERSON,20,1 2,yes,\"SPRINGFIELD, IL\",307-555-0101,307-555-0102,Z,30,"
         "\"Likes \"\"ANSI\"\"\",Verified";
  if (with_passwords) csv += ",SECRET";
  for (int a = 1; a <= 30; ++a) csv += "," + form1[a];
  csv += ",9" + std::string(29, ',') + "\r\n";
  csv += "2,BOB BROWN,5,1," + std::string(with_passwords ? 8 : 7, ',') + ",yes" + std::string(29, ',') + ",," +
         "later answer" + std::string(28, ',') + "\r\n";
  return csv;
}

std::string JsonAnswers(const std::map<int, std::string>& form1, const std::map<int, std::string>& form2) {
  std::string json = "\"answers\":{";
  const std::vector<std::string> names1 = {"Your name:", "Where from?"};
  const std::vector<std::string> names2 = {"Rating:", "Your name: (2)"};
  for (int form = 1; form <= 2; ++form) {
    for (int a = 1; a <= 30; ++a) {
      const auto& names = form == 1 ? names1 : names2;
      const auto& given = form == 1 ? form1 : form2;
      const std::string name = a <= 2 ? names[static_cast<std::size_t>(a - 1)]
                                      : "form" + std::to_string(form) + "_answer" + std::to_string(a);
      if (form + a > 2) json += ',';
      json += "\"" + name + "\":" + (given.count(a) ? given.at(a) : "\"\"");
    }
  }
  return json + "}";
}

std::string ExpectedJson() {
  std::map<int, std::string> alice1;
  for (const AnswerCase& c : AwkwardAnswers()) alice1[c.answer] = c.json;
  std::string json =
      "{\"record\":1,\"name\":\"ALICE ANDERSON\",\"level\":20,\"forms_completed\":[1,2],"
      "\"user\":{\"city\":\"SPRINGFIELD, IL\",\"phone\":\"307-555-0101\",\"data_phone\":\"307-555-0102\","
      "\"protocol\":\"Z\",\"security_level\":30,\"comment\":\"Likes \\\"ANSI\\\"\",\"sysop_comment\":\"Verified\"},";
  json += JsonAnswers(alice1, {{1, "\"9\""}}) + "}\n";
  json += "{\"record\":2,\"name\":\"BOB BROWN\",\"level\":5,\"forms_completed\":[1],\"user\":null,";
  json += JsonAnswers({{1, "\"yes\""}}, {{2, "\"later answer\""}}) + "}\n";
  return json;
}

TEST(Export, TheBoardAsCsv) {
  Fixture f;
  ExportRun run = RunExport(f.dir, {});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, ExpectedCsv(false));
}

TEST(Export, TheBoardAsJsonLines) {
  Fixture f;
  ExportRun run = RunExport(f.dir, {"--format", "json"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, ExpectedJson());
}

TEST(Export, PasswordsOnlyWhenAskedFor) {
  Fixture f;
  ExportRun csv = RunExport(f.dir, {"--with-passwords"});
  EXPECT_EQ(csv.exit_code, 0) << csv.err;
  EXPECT_EQ(csv.out, ExpectedCsv(true));
  ExportRun json = RunExport(f.dir, {"--format=json", "--with-passwords"});
  EXPECT_NE(json.out.find("\"sysop_comment\":\"Verified\",\"password\":\"SECRET\"}"), std::string::npos);
  for (const ExportRun& run : {RunExport(f.dir, {}), RunExport(f.dir, {"--format=json"})})
    EXPECT_EQ(run.out.find("SECRET"), std::string::npos);
}

// An encrypted user file: the fields PCBoard encrypts (here holding bytes no
// text has, as its cipher would) read "(encrypted)" in both formats, the
// password too when asked for; the name, protocol and security level, and
// everything else, as the same board exports them unencrypted.
struct EncryptedCase {
  const char* name;
  std::vector<std::string> args;
  std::string plain;   // Alice's user fields from the unencrypted board
  std::string marked;  // from the encrypted one
};
void PrintTo(const EncryptedCase& c, std::ostream* os) { *os << c.name; }

class ExportEncrypted : public ::testing::TestWithParam<EncryptedCase> {};

TEST_P(ExportEncrypted, MarksTheEncryptedFieldsInsteadOfTheirBytes) {
  const EncryptedCase& c = GetParam();
  Fixture f;
  const ExportRun plain = RunExport(f.dir, c.args);
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  std::string expected = plain.out;
  const std::size_t at = expected.find(c.plain);
  ASSERT_NE(at, std::string::npos) << "the unencrypted board's fields";
  expected.replace(at, c.plain.size(), c.marked);

  f.dir.Write("USERS", testing_support::WithPrivateFieldsCiphered(f.dir.Read("USERS")));
  f.dir.Write("PCBOARD.DAT", testing_support::PcboardDatText({{29, "USERS"}, {219, "-1"}}));
  const ExportRun run = RunExport(f.dir, c.args);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, expected);
}

const std::string kCsvUser = "\"SPRINGFIELD, IL\",307-555-0101,307-555-0102,Z,30,\"Likes \"\"ANSI\"\"\",Verified";
const std::string kCsvMarked = "(encrypted),(encrypted),(encrypted),Z,30,(encrypted),(encrypted)";
const std::string kJsonUser =
    "{\"city\":\"SPRINGFIELD, IL\",\"phone\":\"307-555-0101\",\"data_phone\":\"307-555-0102\",\"protocol\":\"Z\","
    "\"security_level\":30,\"comment\":\"Likes \\\"ANSI\\\"\",\"sysop_comment\":\"Verified\"";
const std::string kJsonMarked =
    "{\"city\":\"(encrypted)\",\"phone\":\"(encrypted)\",\"data_phone\":\"(encrypted)\",\"protocol\":\"Z\","
    "\"security_level\":30,\"comment\":\"(encrypted)\",\"sysop_comment\":\"(encrypted)\"";

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportEncrypted,
    ::testing::Values(EncryptedCase{"Csv", {}, kCsvUser + ",", kCsvMarked + ","},
                      EncryptedCase{"CsvWithPasswords", {"--with-passwords"}, kCsvUser + ",SECRET,",
                                    kCsvMarked + ",(encrypted),"},
                      EncryptedCase{"Json", {"--format=json"}, kJsonUser + "}", kJsonMarked + "}"},
                      EncryptedCase{"JsonWithPasswords", {"--format=json", "--with-passwords"},
                                    kJsonUser + ",\"password\":\"SECRET\"}",
                                    kJsonMarked + ",\"password\":\"(encrypted)\"}"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Export, RawNamesLeaveTheTemplatesAlone) {
  Fixture f;
  f.dir.Write("FORM1.TPL", "");
  std::remove((f.dir / "FORM2.TPL").c_str());  // not even missed
  ExportRun run = RunExport(f.dir, {"--raw-names"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.substr(0, run.out.find("\r\n")), kCsvHeader + Fallbacks(1, 1, 30) + Fallbacks(2, 1, 30));
}

TEST(Export, AMissingTemplateOnlyLosesTheNamesOfItsForm) {
  Fixture f;
  std::remove((f.dir / "FORM1.TPL").c_str());
  ExportRun run = RunExport(f.dir, {});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err,
            "varnek export: the template of form 1, \"FORM1.TPL\", was not found: its answers are named "
            "form1_answer<K>\n");
  const std::string header = run.out.substr(0, run.out.find("\r\n") + 2);
  EXPECT_EQ(header, kCsvHeader + Fallbacks(1, 1, 30) + ",Rating:,Your name:" + Fallbacks(2, 3, 30) + "\r\n");
  const std::string expected = ExpectedCsv(false);
  EXPECT_EQ(run.out.substr(header.size()), expected.substr(expected.find("\r\n") + 2)) << "the rows are whole";
}

TEST(Export, AnEmptyRecordFileGivesTheHeaderAlone) {
  Fixture f;
  f.dir.Write("RECORDS.DAT", "");
  ExportRun csv = RunExport(f.dir, {});
  EXPECT_EQ(csv.exit_code, 0);
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 1);
  ExportRun json = RunExport(f.dir, {"--format", "json"});
  EXPECT_EQ(json.exit_code, 0);
  EXPECT_EQ(json.out, "");
}

TEST(Export, ATornLastRecordEndsTheOutputAfterTheLastWholeOne) {
  Fixture f;
  f.dir.Write("RECORDS.DAT", f.dir.Read("RECORDS.DAT") + std::string(1000, 'T'));
  const std::string expected = ExpectedCsv(false);
  ExportRun csv = RunExport(f.dir, {});
  EXPECT_EQ(csv.exit_code, 1);
  EXPECT_EQ(csv.out, expected) << "every whole record, nothing of the torn one";
  EXPECT_EQ(csv.err,
            "varnek export: RECORDS.DAT ends in a partial record (1000 of 23066 bytes) after record 2: the "
            "output ends with record 2\n");
  ExportRun json = RunExport(f.dir, {"--format", "json"});
  EXPECT_EQ(json.exit_code, 1);
  EXPECT_EQ(json.out, ExpectedJson());
}

// Every failure before the first record: one line on standard error, exit
// code 1, and not a byte on standard output.
TEST(Export, ErrorsBeforeTheFirstRecord) {
  struct Case {
    std::string name;
    std::function<void(const TempDir&)> spoil;
    std::string message;
  };
  const Case cases[] = {
      {"no VARNEK.CNF", [](const TempDir& d) { std::remove((d / "VARNEK.CNF").c_str()); },
       "no VARNEK.CNF in <dir>: start Varnek once in this directory to set the paths"},
      {"no RECORDS.DAT", [](const TempDir& d) { std::remove((d / "RECORDS.DAT").c_str()); },
       "no RECORDS.DAT in <dir>"},
      {"a deletion cut off", [](const TempDir& d) { d.Write("VARNEK.JNL", "journal"); },
       "RECORDS.DAT in <dir> is in the middle of a deletion (VARNEK.JNL is there); start varnek there to finish "
       "it, then export"},
      {"short VARNEK.CNF", [](const TempDir& d) { d.Write("VARNEK.CNF", std::string(700, '\0')); },
       "VARNEK.CNF is damaged: it holds 700 of its 768 bytes"},
      {"no user file", [](const TempDir& d) { std::remove((d / "USERS").c_str()); },
       "the PCBoard user file \"USERS\" named in VARNEK.CNF was not found"},
      {"no Maravind configuration", [](const TempDir& d) { std::remove((d / "MARAVIND.CFG").c_str()); },
       "the Maravind configuration \"MARAVIND.CFG\" named in VARNEK.CNF was not found"},
      {"Maravind configuration without its numbers",
       [](const TempDir& d) { d.Write("MARAVIND.CFG", "title\r\ntwo\r\n"); },
       "the Maravind configuration \"MARAVIND.CFG\" named in VARNEK.CNF is not one: line 2 or 6 does not hold a "
       "number"},
      {"user file in a missing directory",
       [](const TempDir& d) {
         d.Write("VARNEK.CNF", demo::VarnekCnfBytes("PCBOARD.DAT", "NODIR\\USERS", "MARAVIND.CFG"));
       },
       " DOS error [DIR NOT FOUND] on file [NODIR\\USERS] during [OPEN]\n"
       "varnek export: the PCBoard user file \"NODIR\\USERS\" named in VARNEK.CNF cannot be read (DOS error 3" +
           (testing_support::MissingDirectoryWords().empty() ? std::string()
                                                             : ": " + testing_support::MissingDirectoryWords()) + ")"},
      // Without PCBOARD.DAT the export cannot tell encrypted fields from text.
      {"no PCBOARD.DAT", [](const TempDir& d) { std::remove((d / "PCBOARD.DAT").c_str()); },
       "the PCBoard configuration \"PCBOARD.DAT\" named in VARNEK.CNF was not found"},
      {"PCBOARD.DAT in a missing directory, with no diagnostic line",
       [](const TempDir& d) {
         d.Write("VARNEK.CNF", demo::VarnekCnfBytes("NODIR\\PCBOARD.DAT", "USERS", "MARAVIND.CFG"));
       },
       "the PCBoard configuration \"NODIR\\PCBOARD.DAT\" named in VARNEK.CNF was not found"},
      {"PCBOARD.DAT a directory",
       [](const TempDir& d) {
         std::remove((d / "PCBOARD.DAT").c_str());
         d.MakeDir("PCBOARD.DAT");
       },
       "the PCBoard configuration \"PCBOARD.DAT\" named in VARNEK.CNF was not found"},
  };
  for (const Case& c : cases) {
    Fixture f;
    c.spoil(f.dir);
    const std::vector<std::string> before = f.dir.List();
    ExportRun run = RunExport(f.dir, {});
    std::string message = c.message;
    if (auto at = message.find("<dir>"); at != std::string::npos) message.replace(at, 5, f.dir.path());
    if (!message.starts_with(" DOS")) message = "varnek export: " + message;
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(run.err, message + "\n") << c.name;
    EXPECT_EQ(run.out, "") << c.name;
    EXPECT_LT(run.elapsed_ms, 3000u) << c.name << ": no pause of the DOS file layer";
    EXPECT_EQ(f.dir.List(), before) << c.name << ": nothing is created";
  }
}

TEST(Export, WrongArgumentsAndHelp) {
  Fixture f;
  ExportRun wrong = RunExport(f.dir, {"--format", "xml"});
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "varnek export: unknown format \"xml\" (csv or json)\n" + std::string(varnek::kExportUsage));
  ExportRun help = RunExport(f.dir, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, varnek::kExportUsage);
  EXPECT_EQ(help.err, "");
}

// Files as the host sees them: names, sizes, modification times and bytes.
std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.List()) {
    const std::filesystem::path path = dir / name;
    std::error_code ec;
    const auto size = std::filesystem::is_regular_file(path) ? std::filesystem::file_size(path) : 0;
    files[name] = std::to_string(size) + "@" +
                  std::to_string(std::filesystem::last_write_time(path, ec).time_since_epoch().count()) + ":" +
                  dir.Read(name);
  }
  return files;
}

TEST(Export, ReadsWithDenyNoneOpensAndLeavesTheBoardAsItWas) {
  Fixture f;
  const auto before = Snapshot(f.dir);
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--format=json", "--with-passwords"}}) {
    std::vector<std::uint8_t> opens;
    std::vector<std::uint8_t> changes;  // create, delete, rename, write to a file, commit
    ExportRun run = RunExport(f.dir, args, [&](platform::Pc& pc) {
      platform::SetInterruptTrace(pc, [&](std::uint8_t n, const platform::Registers& r) {
        if (n != 0x21) return;
        if (r.ah() == 0x3D) opens.push_back(r.al());
        if (r.ah() == 0x3C || r.ah() == 0x41 || r.ah() == 0x56 || r.ah() == 0x68 || (r.ah() == 0x40 && r.bx > 2))
          changes.push_back(r.ah());
      });
    });
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // RECORDS.DAT, VARNEK.CNF, PCBOARD.DAT, the Maravind configuration, the
    // user file and two templates: each to read, sharing with everyone.
    EXPECT_EQ(opens, std::vector<std::uint8_t>(7, 0x40));
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(Snapshot(f.dir), before);
  }
}

TEST(Export, ReadsAreRetriedAndAReadThatFailsForGoodEndsTheOutputThere) {
  Fixture f;
  // Refused twice while another program holds it, then read.
  ExportRun retried = RunExport(f.dir, {}, [](platform::Pc& pc) { platform::InjectDosFault(pc, {0x3F, 5, 2}); });
  EXPECT_EQ(retried.exit_code, 0);
  EXPECT_EQ(retried.out, ExpectedCsv(false));
  EXPECT_EQ(retried.err, " DOS error [ACCESS DENIED] on file [VARNEK.CNF] during [READ]\n"
                             " DOS error [ACCESS DENIED] on file [VARNEK.CNF] during [READ]\n");
  EXPECT_GE(retried.elapsed_ms, 6000u) << "three seconds after each failed attempt";

  // The second read of records (after the first two) fails with a read fault.
  int record_reads = 0;
  ExportRun failed = RunExport(f.dir, {}, [&](platform::Pc& pc) {
    platform::SetInterruptTrace(pc, [&](std::uint8_t n, const platform::Registers& r) {
      if (n == 0x21 && r.ah() == 0x3F && r.cx == 2 * 23066 && ++record_reads == 2) {
        platform::InjectDosFault(pc, {0x3F, 30, 1});
      }
    });
  });
  EXPECT_EQ(failed.exit_code, 1);
  const std::string expected = ExpectedCsv(false);
  EXPECT_EQ(failed.out, expected) << "both records came with the first read";
  EXPECT_EQ(failed.err,
            " DOS error [30] on file [RECORDS.DAT] during [READ]\n"
            "varnek export: reading RECORDS.DAT failed after record 2\n");
}

TEST(Export, AFullDiskIsAnErrorNotAShortFile) {
  Fixture f;
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ExportRun run = RunExport(f.dir, {}, nullptr, "/dev/full");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "varnek export: writing the output failed (DOS error 39)\n");
}

TEST(Export, ThePartOfAUserFileBeingWrittenIsLeftOut) {
  Fixture f;
  f.dir.Write("USERS", f.dir.Read("USERS") + std::string(150, 'U'));
  ExportRun run = RunExport(f.dir, {});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, ExpectedCsv(false));
  EXPECT_EQ(run.err,
            "varnek export: the PCBoard user file \"USERS\" named in VARNEK.CNF ends in a partial record (150 "
            "bytes), which is left out of the lookup\n");
}

// The command as main runs it: the directory argument is the board.
TEST(Export, TheDirectoryArgumentNamesTheBoard) {
  Fixture f;
  TempDir streams;
  for (const std::string& dir : {f.dir.path(), f.dir.path() + "/missing"}) {
    const int out = ::open((streams / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open((streams / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    platform::ScriptedHost host;
    platform::RunOptions options;
    options.directory = "/";
    options.environment = std::map<std::string, std::string>{};
    options.standard_handles = std::array<int, 3>{-1, out, err};
    const std::vector<std::string_view> args = {"--format", "json", dir};
    const int code = varnek::RunExportCommand(host, options, args);
    ::close(out);
    ::close(err);
    if (dir == f.dir.path()) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(streams.Read("out"), ExpectedJson());
    } else {
      EXPECT_EQ(code, 1);
      EXPECT_EQ(streams.Read("err"), "varnek export: there is no directory " + dir + "\n");
    }
  }
}

// The index finds what the record view finds, for every caller of the demo
// board: the first record of the name, or none.
TEST(UserIndex, FindsWhatTheRecordViewFinds) {
  TempDir dir;
  demo::MakeDemoBoard(dir.path());
  platform::ScriptedHost host;
  platform::RunOptions options;
  options.directory = dir.path();
  options.environment = std::map<std::string, std::string>{};
  platform::Pc pc(host, options);
  int found = 0;
  pc.Run([&](platform::Pc& p) {
    varnek::Program program(p);
    program.config.UserFilePath = demo::kUserFileDosPath;
    varnek::UserIndex index(program.dos);
    ASSERT_TRUE(index.Open(demo::kUserFileDosPath));
    EXPECT_EQ(index.PartialBytes(), 0);
    const auto callers = demo::DemoCallers();
    for (std::size_t i = 0; i < callers.size(); ++i) {
      varnek::FormRecord form;
      varnek::ReadFormRecord(p, static_cast<std::int16_t>(i + 1), form);
      varnek::UserRecord viewed, exported;
      varnek::FindUserRecord(program.pc, program.config.UserFilePath.view(), form, viewed);
      const bool view_found = varnek::SameName(viewed.Name, form.UserName);
      const auto lookup = index.Find(form, exported);
      ASSERT_EQ(lookup, view_found ? varnek::UserIndex::Lookup::Found : varnek::UserIndex::Lookup::NotFound)
          << callers[i].name;
      if (view_found) {
        EXPECT_EQ(std::memcmp(&viewed, &exported, sizeof viewed), 0) << callers[i].name;
        ++found;
      }
    }
  });
  EXPECT_EQ(found, 44) << "every demo caller but one has a user record";
}

// A user file changed since it was indexed: the lookup still finds the
// caller where the file now has them.
TEST(UserIndex, AFileChangedUnderTheIndexIsSearchedAgain) {
  TempDir dir;
  const std::string users = demo::UserRecordBytes(Caller("FIRST", 10)) + demo::UserRecordBytes(Caller("SECOND", 20));
  dir.Write("USERS", users);
  platform::ScriptedHost host;
  platform::RunOptions options;
  options.directory = dir.path();
  options.environment = std::map<std::string, std::string>{};
  platform::Pc pc(host, options);
  pc.Run([&](platform::Pc& p) {
    varnek::Program program(p);
    varnek::UserIndex index(program.dos);
    ASSERT_TRUE(index.Open("USERS"));
    // The two records swap places in the file the index has open.
    dir.Write("USERS", users.substr(400) + users.substr(0, 400));
    varnek::FormRecord form{};
    std::memcpy(form.UserName, demo::FixedField("SECOND", 25).data(), 25);
    varnek::UserRecord user;
    ASSERT_EQ(index.Find(form, user), varnek::UserIndex::Lookup::Found);
    EXPECT_EQ(user.SecurityLevel, 20);
    std::memcpy(form.UserName, demo::FixedField("THIRD", 25).data(), 25);
    EXPECT_EQ(index.Find(form, user), varnek::UserIndex::Lookup::NotFound);
  });
}

}  // namespace
