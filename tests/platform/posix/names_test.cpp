// DOS names on a POSIX disk, and the POSIX errors as DOS error codes.
#include <gtest/gtest.h>

#include <map>
#include <string>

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

TEST(DosErrors, HostErrorsMapToDosCodes) {
  const std::pair<int, std::uint16_t> cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {EACCES, 5},
                                                 {EPERM, 5},  {EROFS, 5},   {EISDIR, 5}, {EBADF, 6},
                                                 {EXDEV, 17}, {EEXIST, 80}, {ENOSPC, 39}};
  for (auto [err, code] : cases) EXPECT_EQ(platform::DosErrorFromErrno(err), code) << err;
}

}  // namespace
