// DOS names on a POSIX disk, and the POSIX errors as DOS error codes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "platform/dos/names.h"
#include "platform/posix/host_errors.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;

struct NameCase {
  const char* name;      // as the program gives it
  const char* expected;  // host path below the directory, or "" for an error
  std::uint16_t error;
};

TEST(DosNames, ResolveCaseBackslashesDrivesAndMissingDirectories) {
  TempDir dir, drive;
  dir.Write("PCB/USERS", "u");
  dir.Write("pcb2/Mixed.Dat", "m");
  dir.Write("PCB/Main/PCBOARD.DAT", "p");
  drive.Write("BOARD/CNF.DAT", "c");
  std::map<std::string, std::string> env = {{"VARNEK_DRIVE_D", drive.path()}};
  const NameCase cases[] = {
      {"PCB\\USERS", "PCB/USERS", 0},
      {"pcb\\users", "PCB/USERS", 0},
      {"pcb/users", "PCB/USERS", 0},
      {"PCB2\\MIXED.DAT", "pcb2/Mixed.Dat", 0},
      {"pcb\\MAIN\\pcboard.dat", "PCB/Main/PCBOARD.DAT", 0},
      {".\\PCB\\.\\USERS", "PCB/USERS", 0},
      {"PCB\\MAIN\\..\\USERS", "PCB/USERS", 0},
      {"PCB\\NEW.DAT", "PCB/NEW.DAT", 0},  // a new file keeps the case it is given
      {"NODIR\\USERS", "", 3},
      {"PCB\\USERS\\X", "", 3},  // a file on the way is no directory
      {"E:\\X", "", 3},          // a drive with no directory in the environment
  };
  for (const auto& c : cases) {
    platform::ResolvedName r = platform::ResolveDosName(c.name, dir.path(), env);
    EXPECT_EQ(r.error, c.error) << c.name;
    if (!c.error) {
      EXPECT_EQ(r.host_path, dir.path() + "/" + c.expected) << c.name;
    }
  }
  platform::ResolvedName d = platform::ResolveDosName("d:\\board\\cnf.dat", dir.path(), env);
  EXPECT_EQ(d.host_path, drive.path() + "/BOARD/CNF.DAT");
  platform::ResolvedName abs = platform::ResolveDosName(dir.path() + "/pcb/users", "/nowhere", env);
  EXPECT_EQ(abs.host_path, dir.path() + "/PCB/USERS") << "modern absolute paths work too";
  EXPECT_EQ(platform::ResolveDosName("con", dir.path(), env).device, platform::Device::Con);
  EXPECT_EQ(platform::ResolveDosName("PCB\\NUL.TXT", dir.path(), env).device, platform::Device::Nul);
}

// Names that end in "..", and names with a NUL in them: the drive's
// directory has no parent, and a name ends at its first NUL, whatever follows.
struct EdgeCase {
  const char* name;
  std::string_view bytes;  // the name as the program gives it
  const char* expected;    // the host path: "D" for the drive's directory, "." for the run's
  bool exists;
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class DosNameEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(DosNameEdges, ResolveInsideTheDriveAndUpToTheNul) {
  TempDir dir, drive;
  dir.Write("PCB/USERS", "u");
  drive.Write("BOARD/CNF.DAT", "c");
  const std::map<std::string, std::string> env = {{"VARNEK_DRIVE_D", drive.path()}};
  const std::string expected(GetParam().expected);
  const std::string host = expected.starts_with("D") ? drive.path() + expected.substr(1)
                                                     : dir.path() + expected.substr(1);
  const platform::ResolvedName r = platform::ResolveDosName(GetParam().bytes, dir.path(), env);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.host_path, host);
  EXPECT_EQ(r.exists, GetParam().exists);
}

using namespace std::string_view_literals;
INSTANTIATE_TEST_SUITE_P(
    Cases, DosNameEdges,
    ::testing::Values(EdgeCase{"DriveThenDotDot", "D:.."sv, "D", true},
                      EdgeCase{"DriveRootThenDotDot", "D:\\.."sv, "D", true},
                      EdgeCase{"TwiceAboveADirectory", "d:\\board\\..\\.."sv, "D", true},
                      EdgeCase{"AboveTheRootOnTheWay", "D:\\..\\..\\BOARD\\CNF.DAT"sv, "D/BOARD/CNF.DAT", true},
                      EdgeCase{"RelativeClimbsAboveTheRunsDirectory", "PCB\\..\\.."sv, "./..", true},
                      EdgeCase{"NulEndsTheName", "PCB\\USERS\0junk"sv, "./PCB/USERS", true},
                      EdgeCase{"NulBeforeDotDot", "PCB\0\\..\\USERS"sv, "./PCB", true},
                      EdgeCase{"NulOfANewName", "NEW\0.DAT"sv, "./NEW", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DosErrors, HostErrorsMapToDosCodes) {
  const std::pair<int, std::uint16_t> cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {EACCES, 5},
                                                 {EPERM, 5},  {EROFS, 5},   {EISDIR, 5}, {EBADF, 6},
                                                 {EXDEV, 17}, {EEXIST, 80}, {ENOSPC, 39}};
  for (auto [err, code] : cases) EXPECT_EQ(platform::DosErrorFromErrno(err), code) << err;
}

}  // namespace
