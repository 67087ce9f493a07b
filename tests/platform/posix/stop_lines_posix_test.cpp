// What standard error is told after each stop of the whole program, run on
// the scripted console in a demo board: the stop's own screen as before, and
// the lines that say which file, what happened to it and what can be done.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "demo_board.h"
#include "messages/messages.h"
#include "platform/posix/other_user.h"
#include "platform/runtime/testing.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;
namespace keys = platform::keys;

constexpr std::size_t kRecord = 23066;
constexpr std::uint8_t kAltD = 32, kDown = 80;

// The board of a case, and how its run is set up.
struct Board {
  const TempDir& dir;
  RunSetup& setup;
  std::vector<std::shared_ptr<void>> kept;  // what must outlive the run (another run's claim, a lock)
};

struct StopCase {
  const char* name;
  bool with_cnf;                        // the demo board's VARNEK.CNF, or the first run's questions
  std::function<void(Board&)> spoil;
  int exit_code;
  std::string shown;                    // a row of the screen the stop leaves, as it always read
  std::vector<std::string> lines;       // "{dir}" the board, "{place}" the report's place
  bool cnf_kept = true;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

std::string Replaced(std::string text, const std::string& key, const std::string& value) {
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
  return text;
}

// The place of the run-time error report on the screen ("586B:0053"),
// read across the rows: the report may wrap where it was written.
std::string ReportedPlace(const RunResult& run) {
  std::string text;
  for (std::size_t i = 0; i < run.cells.size(); i += 2) text += static_cast<char>(run.cells[i]);
  std::smatch m;
  return std::regex_search(text, m, std::regex("Runtime error [0-9]{3} at ([0-9A-F]{4}:[0-9A-F]{4})\\."))
             ? m[1].str()
             : "(no report)";
}

bool ScreenHasRow(const RunResult& run, const std::string& row) {
  for (int r = 1; r <= 25; ++r)
    if (run.Row(r) == row) return true;
  return false;
}

void Cut(const TempDir& dir, const std::string& name, off_t size) {
  ASSERT_EQ(::truncate((dir / name).c_str(), size), 0);
}

// The position of the demo's first caller among the user file's records.
int FirstCallersUserRecord() {
  const std::vector<demo::Caller> users = demo::DemoUsers();
  for (std::size_t i = 0; i < users.size(); ++i)
    if (users[i].name == demo::DemoCallers()[0].name) return static_cast<int>(i) + 1;
  return 0;
}

// Whether row 15 shows the deletion at work ("Working:   n%").
bool DeletionAtWork(const platform::ScreenView& screen) {
  std::string text;
  for (int col = 58; col < 65; ++col) text += static_cast<char>(screen.cells[(14 * 80 + col - 1) * 2]);
  return text == "Working";
}

const std::string kWriteAccess =
    "give this user write access to it (through the board's group, say), or start Varnek as the board's user";
const std::string kAsksAgain = "VARNEK.CNF was erased, so the next start asks for the paths again";

class Stops : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stops, SayWhatStoppedTheRunOnStandardError) {
  const StopCase& c = GetParam();
  TempDir dir;
  demo::MakeDemoBoard(dir.path(), c.with_cnf);
  RunSetup setup;
  Board board{dir, setup, {}};
  c.spoil(board);
  const bool had_cnf = dir.Exists("VARNEK.CNF");
  RunResult run = RunIn(dir, setup);
  EXPECT_EQ(run.exit_code, c.exit_code) << run.screen;
  if (!c.shown.empty()) {
    EXPECT_TRUE(ScreenHasRow(run, c.shown)) << run.screen;
  }
  std::vector<std::string> expected;
  for (const std::string& line : c.lines)
    expected.push_back(Replaced(Replaced(line, "{dir}", dir.path()), "{place}", ReportedPlace(run)));
  EXPECT_EQ(varnek::StopLines(run.end), expected) << run.screen;
  if (had_cnf) {
    EXPECT_EQ(dir.Exists("VARNEK.CNF"), c.cnf_kept);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Stops,
    ::testing::Values(
        StopCase{"AnOrderlyEndSaysNothing", true, [](Board& b) { b.setup.keys = {keys::Esc()}; }, 0, "", {}},
        StopCase{"CtrlBreakSaysNothing", true, [](Board& b) { b.setup.keys = {keys::Break()}; }, 255, "", {}},
        StopCase{"ATornRecordsDat", true, [](Board& b) { Cut(b.dir, "RECORDS.DAT", 2 * kRecord + 3868); }, 100, "",
                 {"varnek: run-time error 100 at {place}: RECORDS.DAT ({dir}/RECORDS.DAT) ends in a partial record "
                  "(3868 of 23066 bytes) after record 2: another program may still be writing it",
                  "varnek: start Varnek again once the record is whole (`varnek export` reads the whole records "
                  "before it)"}},
        StopCase{"ARecordsDatThisUserMayNotWrite", true,
                 [](Board& b) { ::chmod((b.dir / "RECORDS.DAT").c_str(), 0444); }, 0, "No records found!",
                 {"varnek: Varnek needs to write the board's files, and RECORDS.DAT ({dir}/RECORDS.DAT) cannot be "
                  "opened for writing (Permission denied): its records were not read",
                  "varnek: " + kWriteAccess}},
        StopCase{"NoRecordsDat", true, [](Board& b) { std::remove((b.dir / "RECORDS.DAT").c_str()); }, 0,
                 "No records found!",
                 {"varnek: RECORDS.DAT ({dir}/RECORDS.DAT) is not there",
                  "varnek: start Varnek in the board's directory, where RECORDS.DAT is kept"}},
        StopCase{"AnEmptyRecordsDat", true, [](Board& b) { Cut(b.dir, "RECORDS.DAT", 0); }, 0, "No records found!",
                 {"varnek: RECORDS.DAT ({dir}/RECORDS.DAT) is empty: it holds no record yet"}},
        StopCase{"ARecordsDatThatIsADirectory", true,
                 [](Board& b) {
                   std::remove((b.dir / "RECORDS.DAT").c_str());
                   b.dir.MakeDir("RECORDS.DAT");
                 },
                 0, "No records found!",
                 {"varnek: RECORDS.DAT ({dir}/RECORDS.DAT) is a directory, not a file",
                  "varnek: name the file itself"}},
        StopCase{"ARecordsDatThatIsAFifo", true,
                 [](Board& b) {
                   std::remove((b.dir / "RECORDS.DAT").c_str());
                   ASSERT_EQ(::mkfifo((b.dir / "RECORDS.DAT").c_str(), 0644), 0);
                 },
                 0, "RECORDS.DAT is a FIFO, not a regular file!",
                 {"varnek: RECORDS.DAT ({dir}/RECORDS.DAT) is a FIFO, not a regular file: Varnek opens only regular "
                  "files, which cannot keep it waiting",
                  "varnek: put the board's file there; nothing was erased"}},
        StopCase{"TooManyRecords", true, [](Board& b) { Cut(b.dir, "RECORDS.DAT", 32768 * off_t{kRecord}); }, 0,
                 "Too many records in RECORDS.DAT (more than 32767)!",
                 {"varnek: RECORDS.DAT ({dir}/RECORDS.DAT) holds more records than Varnek numbers (32767)",
                  "varnek: `varnek export` reads them all; nothing was changed"}},
        StopCase{"NoUserFile", true, [](Board& b) { std::remove((b.dir / "PCB/USERS").c_str()); }, 0,
                 "Pcboard User file not found!",
                 {"varnek: the PCBoard user file pcb\\users ({dir}/PCB/users) was not found", "varnek: " + kAsksAgain},
                 false},
        StopCase{"AUserFileThisUserMayNotWrite", true,
                 [](Board& b) { ::chmod((b.dir / "PCB/USERS").c_str(), 0444); }, 0, "Pcboard User file not found!",
                 {"varnek: Varnek needs to write the board's files, and the PCBoard user file pcb\\users "
                  "({dir}/PCB/USERS) cannot be opened for writing (Permission denied)",
                  "varnek: " + kWriteAccess + "; " + kAsksAgain},
                 false},
        StopCase{"APcboardDatThatIsADirectory", true,
                 [](Board& b) {
                   std::remove((b.dir / "PCB/PCBOARD.DAT").c_str());
                   b.dir.MakeDir("PCB/PCBOARD.DAT");
                 },
                 0, "Pcboard.Dat file not found!",
                 {"varnek: the PCBoard configuration PCB\\PCBOARD.DAT ({dir}/PCB/PCBOARD.DAT) is a directory, not a "
                  "file",
                  "varnek: name the file itself; " + kAsksAgain},
                 false},
        StopCase{"AMaravindConfigurationInAMissingDirectory", true,
                 [](Board& b) {
                   demo::WriteVarnekCnf(b.dir / "VARNEK.CNF", demo::kPcboardDatDosPath, demo::kUserFileDosPath,
                                        "NOPE\\MARAVIND.CFG");
                 },
                 0, "Config file for Maravind not found!",
                 {"varnek: the Maravind configuration NOPE\\MARAVIND.CFG ({dir}/NOPE/MARAVIND.CFG) was not found (No "
                  "such file or directory)",
                  "varnek: " + kAsksAgain},
                 false},
        // The path is right; only the environment lacks the drive: VARNEK.CNF stays.
        StopCase{"AMaravindConfigurationOnADriveNotMapped", true,
                 [](Board& b) {
                   demo::WriteVarnekCnf(b.dir / "VARNEK.CNF", demo::kPcboardDatDosPath, demo::kUserFileDosPath,
                                        "C:\\MARAVIND\\MARAVIND.CFG");
                 },
                 0, "Config file for Maravind not found!",
                 {"varnek: the Maravind configuration C:\\MARAVIND\\MARAVIND.CFG lies on drive C:, which "
                  "VARNEK_DRIVE_C does not map",
                  "varnek: set VARNEK_DRIVE_C to the directory that stands for drive C:, then start Varnek again; "
                  "VARNEK.CNF was kept"},
                 true},
        StopCase{"AUserFileOnADriveNotMapped", true,
                 [](Board& b) {
                   demo::WritePcboardDat(b.dir / "PCB/PCBOARD.DAT", "D:\\PCB\\USERS");
                   demo::WriteVarnekCnf(b.dir / "VARNEK.CNF", demo::kPcboardDatDosPath, "D:\\PCB\\USERS",
                                        demo::kFormConfigDosPath);
                 },
                 0, "Pcboard User file not found!",
                 {"varnek: the PCBoard user file D:\\PCB\\USERS lies on drive D:, which VARNEK_DRIVE_D does not map",
                  "varnek: set VARNEK_DRIVE_D to the directory that stands for drive D:, then start Varnek again; "
                  "VARNEK.CNF was kept"},
                 true},
        StopCase{"AMissingTemplate", true, [](Board& b) { std::remove((b.dir / "MARAVIND/FORM3.TXT").c_str()); }, 0,
                 "Maravind number 3 not found!",
                 {"varnek: the form template MARAVIND\\FORM3.TXT ({dir}/MARAVIND/FORM3.TXT) was not found",
                  "varnek: put the template there, or name another in the Maravind configuration"}},
        StopCase{"AnotherRunInTheDirectory", true,
                 [](Board& b) {
                   auto host = std::make_shared<platform::ScriptedHost>();
                   platform::RunOptions options;
                   options.directory = b.dir.path();
                   auto other = std::make_shared<platform::Pc>(*host, options);
                   ASSERT_EQ(other->ClaimDirectory("RECORDS.DAT"), platform::DirectoryClaim::Claimed);
                   b.kept = {host, other};
                 },
                 0, "Varnek is already running in this directory.",
                 {"varnek: another Varnek is running in {dir}: this one ended before it touched a file",
                  "varnek: end the other run first (two runs would rewrite the same files)"}},
        // The first run: the SysOp's answers.
        StopCase{"AFirstRunNamingAPcboardDatThatIsNotThere", false,
                 [](Board& b) { b.setup.keys = TypedLines({"PCB\\NOSUCH.DAT", demo::kFormConfigDosPath}); }, 2, "",
                 {"varnek: run-time error 002 at {place}: PCB\\NOSUCH.DAT ({dir}/PCB/NOSUCH.DAT) was not found",
                  "varnek: check the path, then start Varnek again"}},
        StopCase{"AFirstRunNamingAPcboardDatInAMissingDirectory", false,
                 [](Board& b) { b.setup.keys = TypedLines({"NOPE\\PCBOARD.DAT", demo::kFormConfigDosPath}); }, 255,
                 " DOS error [DIR NOT FOUND] on file [NOPE\\PCBOARD.DAT] during [OPEN]",
                 {"varnek: run-time error 255 at {place}: NOPE\\PCBOARD.DAT ({dir}/NOPE/PCBOARD.DAT) was not found "
                  "(No such file or directory)",
                  "varnek: check the path, then start Varnek again"}},
        StopCase{"AFirstRunOnAFullDisk", false,
                 [](Board& b) {
                   b.setup.keys = TypedLines({demo::kPcboardDatDosPath, demo::kFormConfigDosPath});
                   b.setup.before = [](platform::Pc& pc) { platform::InjectDosFault(pc, {0x40, 39, 1}); };
                 },
                 101, "",
                 {"varnek: run-time error 101 at {place}: the disk that holds $$TEMP$$.VK ({dir}/$$TEMP$$.VK) is full",
                  "varnek: make room on that disk, then start Varnek again"}},
        // A node holds the caller's user record locked while the SysOp's change is written.
        StopCase{"AUserRecordLockedTooLong", true,
                 [](Board& b) {
                   auto node = std::make_shared<int>(::open((b.dir / "PCB/USERS").c_str(), O_RDWR));
                   ASSERT_GE(*node, 0);
                   struct flock whole {};
                   whole.l_type = F_WRLCK;
                   whole.l_whence = SEEK_SET;
                   ASSERT_EQ(::fcntl(*node, F_OFD_SETLK, &whole), 0);
                   b.kept = {std::shared_ptr<void>(node.get(), [node](void*) { ::close(*node); })};
                   b.setup.keys = {keys::Enter(), keys::Plain('S'), keys::Plain('9'), keys::Plain('9'), keys::Enter(),
                                   keys::Esc()};
                 },
                 33, "",
                 {"varnek: run-time error 033 at {place}: record " + std::to_string(FirstCallersUserRecord()) +
                      " of pcb\\users ({dir}/PCB/USERS) stayed locked by another program while Varnek waited for it",
                  "varnek: another program holds it (a PCBoard node does while its caller is on): make the change "
                  "again once it has let go"}},
        // Another program writes into RECORDS.DAT under every copy the deletion
        // of record 2 makes.
        StopCase{"ARecordsDatThatKeepsChangingUnderTheDeletion", true,
                 [](Board& b) {
                   auto n = std::make_shared<int>(0);
                   const std::string path = b.dir / "RECORDS.DAT";
                   b.setup.at_screen = [n, path](const platform::ScreenView& screen) {
                     if (!DeletionAtWork(screen)) return;
                     std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
                     f.seekp(100);  // into record 1, copied before record 2 is left out
                     f.put(static_cast<char>(++*n));
                   };
                   b.setup.keys = {keys::Extended(kDown), keys::Extended(kAltD)};
                 },
                 5, "",
                 {"varnek: run-time error 005 at {place}: RECORDS.DAT ({dir}/RECORDS.DAT) kept changing while Varnek "
                  "copied it to delete a record: another program writes into it",
                  "varnek: the record was not deleted: try again when the board is quieter"}}),
    [](const auto& p) { return std::string(p.param.name); });

// A board directory this user may search but neither read nor write: no
// lock keeps a second run out, and the run refuses before it touches a file.
TEST(Stops, ADirectoryNoLockCanHoldSaysWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  TempDir dir;
  demo::MakeDemoBoard(dir.path());
  ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
  posix_testing::Child child(true, [&](int out) {
    RunResult run = RunIn(dir, {});
    std::string said = run.Row(1) + "\n";
    for (const std::string& line : varnek::StopLines(run.end)) said += line + "\n";
    posix_testing::Say(out, said);
  });
  EXPECT_EQ(child.Finish(),
            "Varnek cannot lock this directory against a second run!\n"
            "varnek: Varnek cannot lock " + dir.path() + " against a second run (Permission denied)\n"
            "varnek: Varnek needs to read the directory, or to write VARNEK.LCK in it: give this user that access\n");
  EXPECT_EQ(child.exit_status(), 0);
}

}  // namespace
