// The run's last failed file operation, as DOS and the run-time keep it:
// which name, where it led, what kind of entry it named, DOS's code and the
// system's own words; and which failure a stop takes as its cause.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/runtime/pc.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;
using platform::FileFailure;
using platform::FileKind;
using platform::FileOperation;

struct FailureCase {
  const char* name;
  std::function<void(const TempDir&)> files;
  std::function<void(platform::Pc&)> body;  // runs with I/O checking off
  FileFailure expected;                     // "{dir}" in host_path stands for the run's directory
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

void OpenRecords(platform::Pc& pc, const char* name, std::uint8_t mode, std::uint16_t record_size = 128) {
  platform::File f;
  pc.SetFileMode(mode);
  pc.Assign(f, name);
  pc.Reset(f, record_size);
}

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, AreKeptWithTheirFileAndTheSystemsWords) {
  const FailureCase& c = GetParam();
  TempDir dir;
  if (c.files) c.files(dir);
  FileFailure got;
  RunResult run = RunIn(dir, {}, [&](platform::Pc& pc) {
    pc.SetIoChecking(false);
    c.body(pc);
    got = pc.LastFailure();
  });
  ASSERT_EQ(run.exit_code, 0) << run.screen;
  FileFailure want = c.expected;
  if (want.host_path.starts_with("{dir}")) want.host_path.replace(0, 5, dir.path());
  EXPECT_EQ(got.operation, want.operation);
  EXPECT_EQ(got.dos_name, want.dos_name);
  EXPECT_EQ(got.host_path, want.host_path);
  EXPECT_EQ(got.kind, want.kind);
  EXPECT_EQ(got.error, want.error);
  EXPECT_EQ(got.reason, want.reason);
  EXPECT_EQ(got.unmapped_drive, want.unmapped_drive);
  EXPECT_EQ(got.name_too_long, want.name_too_long);
  EXPECT_EQ(got.access, want.access);
  EXPECT_EQ(got.at, want.at);
  EXPECT_EQ(got.wanted, want.wanted);
  EXPECT_EQ(got.done, want.done);
  EXPECT_EQ(got.record_size, want.record_size);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Failures,
    ::testing::Values(
        FailureCase{"AFileThatIsNotThere", nullptr, [](platform::Pc& pc) { OpenRecords(pc, "NONE.DAT", 2); },
                    {.operation = FileOperation::Open,
                     .dos_name = "NONE.DAT",
                     .host_path = "{dir}/NONE.DAT",
                     .error = 2,
                     .access = 2}},
        FailureCase{"ADirectoryMissingOnTheWay", nullptr, [](platform::Pc& pc) { OpenRecords(pc, "NOPE\\X.DAT", 0); },
                    {.operation = FileOperation::Open,
                     .dos_name = "NOPE\\X.DAT",
                     .host_path = "{dir}/NOPE/X.DAT",
                     .error = 3,
                     .reason = "No such file or directory"}},
        FailureCase{"AFileWhereADirectoryShouldBe", [](const TempDir& d) { d.Write("PCB", "a file"); },
                    [](platform::Pc& pc) { OpenRecords(pc, "PCB\\USERS", 0); },
                    {.operation = FileOperation::Open,
                     .dos_name = "PCB\\USERS",
                     .host_path = "{dir}/PCB/USERS",
                     .error = 3,
                     .reason = "Not a directory"}},
        FailureCase{"ADriveNoVariableMaps", nullptr, [](platform::Pc& pc) { OpenRecords(pc, "c:\\pcb\\users", 2); },
                    {.operation = FileOperation::Open,
                     .dos_name = "c:\\pcb\\users",
                     .error = 3,
                     .unmapped_drive = 'C',
                     .access = 2}},
        FailureCase{"AFileNobodyMayWrite",
                    [](const TempDir& d) {
                      d.Write("USERS", std::string(400, ' '));
                      ::chmod((d / "USERS").c_str(), 0444);
                    },
                    [](platform::Pc& pc) { OpenRecords(pc, "users", 2, 400); },
                    {.operation = FileOperation::Open,
                     .dos_name = "users",
                     .host_path = "{dir}/USERS",
                     .kind = FileKind::Regular,
                     .error = 5,
                     .reason = "Permission denied",
                     .access = 2}},
        FailureCase{"ADirectoryOpenedAsAFile", [](const TempDir& d) { d.MakeDir("RECORDS.DAT"); },
                    [](platform::Pc& pc) { OpenRecords(pc, "RECORDS.DAT", 2); },
                    {.operation = FileOperation::Open,
                     .dos_name = "RECORDS.DAT",
                     .host_path = "{dir}/RECORDS.DAT",
                     .kind = FileKind::Directory,
                     .error = 5,
                     .reason = "Is a directory",
                     .access = 2}},
        FailureCase{"ANameLongerThanAFileRecordHolds", nullptr,
                    [](platform::Pc& pc) { OpenRecords(pc, std::string(80, 'N').c_str(), 2); },
                    {.operation = FileOperation::Open, .dos_name = std::string(79, 'N'), .error = 3,
                     .name_too_long = true}},
        // The last record is short: where it began, what was asked, what came.
        FailureCase{"APartRecordAtTheEnd",
                    [](const TempDir& d) { d.Write("RECORDS.DAT", std::string(2 * 300 + 120, 'r')); },
                    [](platform::Pc& pc) {
                      platform::File f;
                      pc.Assign(f, "RECORDS.DAT");
                      pc.Reset(f, 300);
                      char record[300];
                      for (int i = 0; i < 3; ++i) pc.Read(f, record);
                    },
                    {.operation = FileOperation::Read,
                     .dos_name = "RECORDS.DAT",
                     .host_path = "{dir}/RECORDS.DAT",
                     .kind = FileKind::Regular,
                     .error = 100,
                     .access = 2,
                     .at = 600,
                     .wanted = 300,
                     .done = 120,
                     .record_size = 300}},
        // Another open of the file holds record 3: the lock is said as a record.
        FailureCase{"ARecordLockedByAnotherOpen", [](const TempDir& d) { d.Write("USERS", std::string(4 * 400, ' ')); },
                    [](platform::Pc& pc) {
                      platform::File node, varnek;
                      pc.Assign(node, "USERS");
                      pc.Reset(node, 400);
                      pc.LockRecord(node, 2);
                      pc.Assign(varnek, "USERS");
                      pc.Reset(varnek, 400);
                      pc.LockRecord(varnek, 2);
                    },
                    {.operation = FileOperation::Lock,
                     .dos_name = "USERS",
                     .host_path = "{dir}/USERS",
                     .kind = FileKind::Regular,
                     .error = 33,
                     .access = 2,
                     .at = 800,
                     .wanted = 400,
                     .record_size = 400}},
        FailureCase{"AFindFirstThatFindsNothing", nullptr,
                    [](platform::Pc& pc) { pc.FindFirst("VARNEK.JNL", 0); },
                    {.operation = FileOperation::Find,
                     .dos_name = "VARNEK.JNL",
                     .host_path = "{dir}/VARNEK.JNL",
                     .error = 18}}),
    [](const auto& p) { return std::string(p.param.name); });

// Which failure a run-time error stop says it came of: one its check met,
// never one the program took and dealt with before.
TEST(Failures, AStopTakesOnlyTheFailureItsCheckMet) {
  TempDir dir;
  dir.Write("USERS", std::string(400, ' '));
  auto took_then_stopped = [](platform::Pc& pc) {
    platform::File missing, unbound;
    pc.SetIoChecking(false);
    pc.Assign(missing, "NONE.DAT");
    pc.Reset(missing, 128);
    pc.IOResult();  // the program has dealt with it
    pc.SetIoChecking(true);
    char record[128];
    pc.Read(unbound, record);  // 102: a file never assigned, no file operation behind it
  };
  RunResult run = RunIn(dir, {}, took_then_stopped);
  EXPECT_EQ(run.exit_code, 102);
  EXPECT_EQ(run.end.kind, platform::RunEnd::Kind::RunError);
  EXPECT_FALSE(run.end.cause.has_value()) << run.end.cause->dos_name;

  // A result the program takes and gives back to stop with keeps its cause.
  RunResult given_back = RunIn(dir, {}, [](platform::Pc& pc) {
    platform::File f;
    pc.Assign(f, "NONE.DAT");
    pc.SetIoChecking(false);
    pc.Reset(f, 128);
    const std::uint16_t result = pc.IOResult();
    pc.SetIoChecking(true);
    pc.SetIoError(result);
    pc.CheckIo();
  });
  EXPECT_EQ(given_back.exit_code, 2);
  ASSERT_TRUE(given_back.end.cause.has_value());
  EXPECT_EQ(given_back.end.cause->dos_name, "NONE.DAT");

  // A stop of no file operation (the heap, a division) has none either.
  RunResult division = RunIn(dir, {}, [](platform::Pc& pc) {
    platform::File f;
    pc.Assign(f, "NONE.DAT");
    pc.SetIoChecking(false);
    pc.Reset(f, 128);  // left pending
    pc.Percent(1, 0);
  });
  EXPECT_EQ(division.exit_code, 200);
  EXPECT_FALSE(division.end.cause.has_value());
}

}  // namespace
