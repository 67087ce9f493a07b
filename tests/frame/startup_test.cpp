// The start-up flows on the scripted console: the messages, the questions,
// VARNEK.CNF written, read and erased.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "frame/startup.h"
#include "frame/startup_fixture.h"
#include "platform/runtime/testing.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;
using namespace startup_testing;
using platform::keys::Enter;
using platform::keys::Text;

std::vector<platform::ScriptedKey> Answers(const std::string& pcboard, const std::string& maravind) {
  return TypedLines({pcboard, maravind});
}

// Runs only StartUp, so the screen it leaves can be read.
void StartUpOnly(platform::Pc& pc) {
  varnek::Program program(pc);
  varnek::StartUp(program);
  pc.Write("started");
}

TEST(StartUp, AsksForBothPathsAndWritesVarnekCnf) {
  TempDir dir;
  WriteBoard(dir);
  RunResult run = RunIn(dir, {.keys = Answers("pcb\\pcboard.dat", "maravind.cfg")}, StartUpOnly);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.Row(1), "Enter the path, including filename, to your Pcboard.Dat file:");
  EXPECT_EQ(run.Row(2), "> pcb\\pcboard.dat");
  EXPECT_EQ(run.Row(3), "Enter the path to the Maravind config file:");
  EXPECT_EQ(run.Row(4), "> maravind.cfg");
  EXPECT_EQ(run.Row(5), "started");
  EXPECT_EQ(run.keys_left, 0u);
  EXPECT_EQ(dir.Read("VARNEK.CNF"), CnfBytes("pcb\\pcboard.dat", "PCB\\USERS", "maravind.cfg"));
}

// The first run writes VARNEK.CNF through $$TEMP$$.VK: a read-only one
// left behind is the program's own scratch file, removed and made anew.
TEST(StartUp, AReadOnlyTemporaryFileLeftBehindDoesNotStopTheFirstRun) {
  TempDir dir;
  WriteBoard(dir);
  dir.Write("$$TEMP$$.VK", "left by a run that was cut short");
  ASSERT_EQ(chmod((dir / "$$TEMP$$.VK").c_str(), 0444), 0);
  RunResult run = RunIn(dir, {.keys = Answers("PCB\\PCBOARD.DAT", "MARAVIND.CFG")}, StartUpOnly);
  EXPECT_EQ(run.exit_code, 0) << run.screen;
  EXPECT_EQ(run.Row(5), "started");
  EXPECT_EQ(dir.Read("VARNEK.CNF"), CnfBytes("PCB\\PCBOARD.DAT", "PCB\\USERS", "MARAVIND.CFG"));
  EXPECT_FALSE(dir.Exists("$$TEMP$$.VK"));
}

TEST(StartUp, ReadsVarnekCnfWithoutAskingAndEndsCleanly) {
  TempDir dir;
  WriteBoard(dir);
  dir.Write("VARNEK.CNF", CnfBytes("PCB\\PCBOARD.DAT", "PCB\\USERS", "MARAVIND.CFG"));
  // Only the Esc that leaves the list: a question would fail the run.
  RunResult run = RunIn(dir, {.keys = {platform::keys::Esc()}});
  EXPECT_EQ(run.exit_code, 0);
  std::string blank;
  for (int r = 0; r < 25; ++r) blank += std::string(80, ' ') + "\n";
  EXPECT_EQ(run.screen, blank) << "the shutdown leaves a cleared screen";
  EXPECT_TRUE(dir.Exists("VARNEK.CNF"));
}

struct MessageCase {
  const char* name;
  std::function<void(const TempDir&)> spoil;
  const char* message;
  bool cnf_kept;
};
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class StartUpMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(StartUpMessages, WritesTheFirstFailingCheckAndEndsWithZero) {
  const MessageCase& c = GetParam();
  TempDir dir;
  WriteBoard(dir);
  dir.Write("VARNEK.CNF", CnfBytes("PCB\\PCBOARD.DAT", "PCB\\USERS", "MARAVIND.CFG"));
  std::string cnf_before = dir.Read("VARNEK.CNF");
  c.spoil(dir);
  RunResult run = RunIn(dir, {});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.Row(1), c.message);
  EXPECT_EQ(run.Row(2), "");
  EXPECT_EQ(run.cells[2 * 80 * 1 + 1], 0x07) << "written in the console's initial colours";
  EXPECT_LT(run.elapsed_ms, 3000u) << "no pause of the DOS file layer";
  EXPECT_EQ(dir.Exists("VARNEK.CNF"), c.cnf_kept);
  if (c.cnf_kept) {
    EXPECT_EQ(dir.Read("VARNEK.CNF"), cnf_before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpMessages,
    ::testing::Values(
        MessageCase{"NoRecords", [](const TempDir& d) { std::remove((d / "RECORDS.DAT").c_str()); },
                    "No records found!", true},
        MessageCase{"RecordsEmpty", [](const TempDir& d) { d.Write("RECORDS.DAT", ""); }, "No records found!",
                    true},
        MessageCase{"RecordsReadOnly", [](const TempDir& d) { chmod((d / "RECORDS.DAT").c_str(), 0444); },
                    "No records found!", true},
        MessageCase{"RecordsIsADirectory",
                    [](const TempDir& d) {
                      std::remove((d / "RECORDS.DAT").c_str());
                      d.MakeDir("RECORDS.DAT");
                    },
                    "No records found!", true},
        MessageCase{"NoUserFile", [](const TempDir& d) { std::remove((d / "PCB/USERS").c_str()); },
                    "Pcboard User file not found!", false},
        MessageCase{"NoMaravindConfig", [](const TempDir& d) { std::remove((d / "MARAVIND.CFG").c_str()); },
                    "Config file for Maravind not found!", false},
        MessageCase{"BothMissingNamesTheUserFile",
                    [](const TempDir& d) {
                      std::remove((d / "PCB/USERS").c_str());
                      std::remove((d / "MARAVIND.CFG").c_str());
                    },
                    "Pcboard User file not found!", false},
        MessageCase{"UserFileInAMissingDirectory",
                    [](const TempDir& d) {
                      d.Write("VARNEK.CNF", CnfBytes("PCB\\PCBOARD.DAT", "NOPE\\USERS", "MARAVIND.CFG"));
                    },
                    "Pcboard User file not found!", false},
        MessageCase{"NoPcboardDat", [](const TempDir& d) { std::remove((d / "PCB/PCBOARD.DAT").c_str()); },
                    "Pcboard.Dat file not found!", false},
        MessageCase{"PcboardDatInAMissingDirectory",
                    [](const TempDir& d) {
                      d.Write("VARNEK.CNF", CnfBytes("NOPE\\PCBOARD.DAT", "PCB\\USERS", "MARAVIND.CFG"));
                    },
                    "Pcboard.Dat file not found!", false},
        MessageCase{"PcboardDatIsADirectory",
                    [](const TempDir& d) {
                      std::remove((d / "PCB/PCBOARD.DAT").c_str());
                      d.MakeDir("PCB/PCBOARD.DAT");
                    },
                    "Pcboard.Dat file not found!", false},
        MessageCase{"PcboardDatIsCheckedBeforeTheUserFile",
                    [](const TempDir& d) {
                      std::remove((d / "PCB/PCBOARD.DAT").c_str());
                      std::remove((d / "PCB/USERS").c_str());
                    },
                    "Pcboard.Dat file not found!", false}),
    [](const auto& p) { return std::string(p.param.name); });

// "Encrypt USERS file", line 219 of PCBOARD.DAT, is read at every start.
struct EncryptionCase {
  const char* name;
  std::map<int, std::string> lines;  // PCBOARD.DAT's lines besides the user file's
  int count;                         // lines in the file
  bool first_run;                    // no VARNEK.CNF: the questions come first
  bool encrypted;
};
void PrintTo(const EncryptionCase& c, std::ostream* os) { *os << c.name; }

class StartUpEncryption : public ::testing::TestWithParam<EncryptionCase> {};

TEST_P(StartUpEncryption, TakesItFromLine219OfPcboardDat) {
  const EncryptionCase& c = GetParam();
  TempDir dir;
  WriteBoard(dir);
  std::map<int, std::string> lines = c.lines;
  lines[29] = "PCB\\USERS";
  dir.Write("PCB/PCBOARD.DAT", PcboardDatText(lines, c.count));
  if (!c.first_run) dir.Write("VARNEK.CNF", CnfBytes("PCB\\PCBOARD.DAT", "PCB\\USERS", "MARAVIND.CFG"));
  bool encrypted = !c.encrypted;
  RunResult run = RunIn(
      dir, {.keys = c.first_run ? Answers("PCB\\PCBOARD.DAT", "MARAVIND.CFG") : std::vector<platform::ScriptedKey>{}},
      [&](platform::Pc& pc) {
        varnek::Program program(pc);
        program.users_encrypted = !c.encrypted;  // the start must set it either way
        varnek::StartUp(program);
        encrypted = program.users_encrypted;
      });
  ASSERT_EQ(run.exit_code, 0) << run.screen;
  EXPECT_EQ(run.keys_left, 0u);
  EXPECT_EQ(encrypted, c.encrypted);
  EXPECT_TRUE(dir.Exists("VARNEK.CNF"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpEncryption,
    ::testing::Values(EncryptionCase{"MinusOneIsEncrypted", {{219, "-1"}}, 230, false, true},
                      EncryptionCase{"ZeroIsNot", {{219, "0"}}, 230, false, false},
                      EncryptionCase{"TheLinesAroundItDoNotCount", {{218, "-1"}, {219, "0"}, {220, "-1"}}, 230,
                                     false, false},
                      EncryptionCase{"AFileOf218LinesIsNot", {{218, "-1"}}, 218, false, false},
                      EncryptionCase{"ItsLastLine", {{219, "-1"}}, 219, false, true},
                      EncryptionCase{"TheFirstRunReadsItToo", {{219, "-1"}}, 230, true, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(StartUp, PcboardDatWithFewerThan29LinesGivesAnEmptyUserFilePath) {
  TempDir dir;
  WriteBoard(dir);
  dir.Write("PCB/PCBOARD.DAT", PcboardDat("unused", 28));
  RunResult run = RunIn(dir, {.keys = Answers("PCB\\PCBOARD.DAT", "MARAVIND.CFG")});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.Row(5), "Pcboard User file not found!");
  EXPECT_FALSE(dir.Exists("VARNEK.CNF"));
}

TEST(StartUp, Line29IsCutTo255Characters) {
  TempDir dir;
  WriteBoard(dir);
  std::string long_path = "PCB\\" + std::string(300, 'U');
  dir.Write("PCB/PCBOARD.DAT", PcboardDat(long_path));
  RunResult run = RunIn(dir, {.keys = Answers("PCB\\PCBOARD.DAT", "MARAVIND.CFG")}, [](platform::Pc& pc) {
    varnek::Program program(pc);
    pc.SetIoChecking(true);
    program.config.PcboardDatPath = "PCB\\PCBOARD.DAT";
    platform::String line = varnek::ReadNthLine(program.pc, program.dos, program.config.PcboardDatPath.view(), 29);
    pc.Write(static_cast<std::int32_t>(line.size()));
    pc.Write(' ');
    pc.Write(line[254]);
  });
  EXPECT_EQ(run.Row(1), "255 U");
}

TEST(StartUp, LinesPastTheEndReadEmptyAndBareLineFeedsEndLinesToo) {
  TempDir dir;
  dir.Write("P.DAT", "one\ntwo\r\nthree");
  RunResult run = RunIn(dir, {}, [](platform::Pc& pc) {
    varnek::Program program(pc);
    program.config.PcboardDatPath = "P.DAT";
    for (std::int16_t n : {1, 2, 3, 4, 29}) {
      pc.Write("[");
      pc.Write(varnek::ReadNthLine(program.pc, program.dos, program.config.PcboardDatPath.view(), n).view());
      pc.Write("]");
    }
  });
  EXPECT_EQ(run.Row(1), "[one][two][three][][]");
}

TEST(StartUp, ShortVarnekCnfStopsWithReadError) {
  TempDir dir;
  WriteBoard(dir);
  dir.Write("VARNEK.CNF", std::string(767, '\0'));
  RunResult run = RunIn(dir, {});
  EXPECT_EQ(run.exit_code, 100);
  EXPECT_TRUE(std::regex_match(run.Row(1), std::regex("Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.")))
      << run.Row(1);
}

TEST(StartUp, MissingPcboardDatStopsBeforeVarnekCnfIsWritten) {
  TempDir dir;
  WriteBoard(dir);
  RunResult run = RunIn(dir, {.keys = Answers("PCB\\NOSUCH.DAT", "MARAVIND.CFG")});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.Row(5).substr(0, 21), "Runtime error 002 at ");
  EXPECT_FALSE(dir.Exists("VARNEK.CNF"));
}

TEST(StartUp, DrivePathsResolveThroughTheEnvironment) {
  TempDir dir;
  TempDir drive;
  WriteBoard(dir);
  drive.Write("PCB/PCBOARD.DAT", PcboardDat("C:\\PCB\\USERS"));
  drive.Write("PCB/USERS", std::string(400, ' '));
  RunResult run = RunIn(dir,
                  {.keys = Answers("c:\\pcb\\pcboard.dat", "MARAVIND.CFG"),
                   .env = {{"VARNEK_DRIVE_C", drive.path()}}},
                  StartUpOnly);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.Row(5), "started");
  // Without the drive the same answers end at the missing PCBOARD.DAT: the
  // shared driver reports the path and gives up with 65535.
  std::remove((dir / "VARNEK.CNF").c_str());
  RunResult without = RunIn(dir, {.keys = Answers("c:\\pcb\\pcboard.dat", "MARAVIND.CFG")}, StartUpOnly);
  EXPECT_EQ(without.exit_code, 255);
  EXPECT_EQ(without.Row(5), " DOS error [DIR NOT FOUND] on file [c:\\pcb\\pcboard.dat] during [OPEN]") << without.screen;
}

TEST(StartUp, EmptyAnswersNeverCountAsAnExistingFile) {
  TempDir dir;
  WriteBoard(dir);
  RunResult run = RunIn(dir, {.keys = Answers("", "")});
  // The shared driver opens no file of an empty name: the open fails with the
  // function word it prepared (3D40h), before VARNEK.CNF is written.
  EXPECT_EQ(run.exit_code, 0x40);
  EXPECT_EQ(run.Row(5).rfind("Runtime error 064 at ", 0), 0u) << run.Row(5);
  EXPECT_FALSE(dir.Exists("VARNEK.CNF"));
}

TEST(FileExists, AnswersForEveryKindOfName) {
  TempDir dir;
  dir.Write("HERE.TXT", "x");
  dir.Write("sub/Mixed.Txt", "x");
  dir.MakeDir("ADIR");
  RunResult run = RunIn(dir, {}, [](platform::Pc& pc) {
    for (const char* name : {"HERE.TXT", "here.txt", "SUB\\MIXED.TXT", "sub/mixed.txt", "", "   ", "NONE.TXT",
                             "NODIR\\HERE.TXT", "ADIR"}) {
      pc.Write(varnek::FileExists(pc, name) ? '1' : '0');
    }
    pc.Write(static_cast<std::int32_t>(pc.PendingIoResult()), 2);
  });
  EXPECT_EQ(run.Row(1), "111100000 0") << "no I/O result left pending";
}

TEST(StartUp, AVarnekCnfWhoseWriteFailsIsNeitherLeftShortNorInTheWay) {
  TempDir dir;
  WriteBoard(dir);
  const platform::DosFault write_fails{0x40, 29, 1};
  RunResult failed = RunIn(dir, {.keys = Answers("PCB\\PCBOARD.DAT", "MARAVIND.CFG"),
                                 .before = [&](platform::Pc& pc) { platform::InjectDosFault(pc, write_fails); }},
                           StartUpOnly);
  EXPECT_EQ(failed.exit_code, 29);
  EXPECT_FALSE(dir.Exists("VARNEK.CNF"));
  // The next start asks again and writes it whole.
  RunResult again = RunIn(dir, {.keys = Answers("PCB\\PCBOARD.DAT", "MARAVIND.CFG")}, StartUpOnly);
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.Row(5), "started");
  EXPECT_EQ(dir.Read("VARNEK.CNF"), CnfBytes("PCB\\PCBOARD.DAT", "PCB\\USERS", "MARAVIND.CFG"));
  EXPECT_FALSE(dir.Exists("$$TEMP$$.VK"));
}

}  // namespace
