// DOS names on a POSIX disk, and the POSIX errors as DOS error codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/dos/names.h"
#include "platform/posix/host_errors.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;

// What is POSIX's own in DOS names (the rules every system shares are in
// tests/platform/names_test.cpp): no drives but VARNEK_DRIVE_X's, no network
// names, one tree from "/", names that differ only in case side by side, and
// links.
struct PosixNameCase {
  const char* label;
  std::string name;      // as the program gives it; "{dir}" is the fixture's directory
  const char* cwd;       // the run's directory: "" for the fixture's
  const char* expected;  // the host path below the fixture's directory, or "" for none
  std::uint16_t error = 0;
  bool exists = true;
  char unmapped_drive = 0;
};
void PrintTo(const PosixNameCase& c, std::ostream* os) { *os << c.label; }

class DosNamesOnPosix : public ::testing::TestWithParam<PosixNameCase> {};

TEST_P(DosNamesOnPosix, ResolveAsThisSystemsDiskHasThem) {
  const PosixNameCase& c = GetParam();
  TempDir dir;
  dir.Write("PCB/USERS", "u");
  dir.Write("PCB/Main/PCBOARD.DAT", "p");
  dir.Write("Mixed.Txt", "mixed");
  dir.Write("MIXED.TXT", "upper");
  std::filesystem::create_directory_symlink("PCB/Main", dir / "Link");
  std::filesystem::create_symlink("Missing", dir / "Dangling");
  const std::map<std::string, std::string> env = {{"VARNEK_DRIVE_Y", ""}};
  std::string name = c.name;
  if (const std::size_t at = name.find("{dir}"); at != std::string::npos) name.replace(at, 5, dir.path());
  const platform::ResolvedName r = platform::ResolveDosName(name, *c.cwd ? c.cwd : dir.path(), env);
  EXPECT_EQ(r.error, c.error);
  EXPECT_EQ(r.unmapped_drive, c.unmapped_drive);
  EXPECT_EQ(r.host_path, *c.expected ? dir.path() + "/" + c.expected : "");
  EXPECT_EQ(r.exists, c.exists && c.error == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosNamesOnPosix,
    ::testing::Values(
        // A drive that no VARNEK_DRIVE_X maps is not found: the host has no
        // drives of its own.
        PosixNameCase{"ADriveNoVariableMaps", "E:\\X", "", "", 3, false, 'E'},
        PosixNameCase{"ADriveSetEmpty", "y:\\X", "", "", 3, false, 'Y'},
        // Nor network names.
        PosixNameCase{"ANetworkName", "\\\\server\\share\\USERS", "", "", 3},
        // A leading separator is the host's root, whatever the run's directory.
        PosixNameCase{"AModernAbsolutePath", "{dir}/pcb/users", "/nowhere", "PCB/USERS"},
        // Names equal but for case: the exact one, else the first in byte order.
        PosixNameCase{"TheExactCase", "Mixed.Txt", "", "Mixed.Txt"},
        PosixNameCase{"TheOtherExactCase", "MIXED.TXT", "", "MIXED.TXT"},
        PosixNameCase{"NeitherCase", "mixed.txt", "", "MIXED.TXT"},
        // Links: followed on the way, an entry of their own at the end.
        PosixNameCase{"ALinkOnTheWay", "link\\pcboard.dat", "", "Link/PCBOARD.DAT"},
        PosixNameCase{"DotDotAfterALinkIsAWord", "Link\\..\\USERS", "", "USERS", 0, false},
        PosixNameCase{"ADanglingLinkIsAnEntry", "DANGLING", "", "Dangling"},
        PosixNameCase{"ADanglingLinkOnTheWay", "Dangling\\X", "", "Dangling/X", 3, false}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(DosErrors, HostErrorsMapToDosCodes) {
  const std::pair<int, std::uint16_t> cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {EACCES, 5},
                                                 {EPERM, 5},  {EROFS, 5},   {EISDIR, 5}, {EBADF, 6},
                                                 {EXDEV, 17}, {EEXIST, 80}, {ENOSPC, 39}};
  for (auto [err, code] : cases) EXPECT_EQ(platform::DosErrorFromErrno(err), code) << err;
}

}  // namespace
