// Writing the record view's changes beside POSIX: a board directory the
// SysOp may not write, a node's locks and descriptor held open, another
// directory and filesystem, owners and modes, and a user file reached
// through a link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "view/view_fixture.h"
#include "view/write_changes.h"
#include "view/write_changes_fixture.h"

namespace {

using namespace testing_support;
using namespace view_testing;
using namespace write_changes_testing;

// A board as it runs: the files belong to the board's user and the
// directory is not the SysOp's to write; a change needs neither a temporary
// file nor a replacement.
TEST(WriteChanges, NeedsNoWritableDirectoryAndLeavesTheOwnersAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  TempDir dir;
  WriteBoard(dir);
  for (const char* name : {"USERS", "RECORDS.DAT"}) {
    ASSERT_EQ(::chown((dir / name).c_str(), 4400, 4500), 0);
    ASSERT_EQ(::chmod((dir / name).c_str(), 0664), 0);
  }
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  varnek::UserRecord edited;
  int to_parent[2];
  ASSERT_EQ(::pipe(to_parent), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A SysOp of the board's group.
    if (::setgid(4500) != 0 || ::setuid(4321) != 0) ::_exit(90);
    Written w = Write(dir, 2);
    [[maybe_unused]] ssize_t n = ::write(to_parent[1], &w.user, sizeof w.user);
    ::_exit(w.run.exit_code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(::read(to_parent[0], &edited, sizeof edited), static_cast<ssize_t>(sizeof edited));
  ::close(to_parent[0]);
  ::close(to_parent[1]);
  ::chmod(dir.path().c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), ExpectedUserFile(edited)));
  EXPECT_TRUE(SameBytes(dir.Read("RECORDS.DAT"), ExpectedRecordFile()));
  for (const char* name : {"USERS", "RECORDS.DAT"}) {
    struct stat st;
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4400u) << name;
    EXPECT_EQ(st.st_gid, 4500u) << name;
  }
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"RECORDS.DAT", "USERS"}));
}

// A node locks the caller's record while it writes it (PCBoard's own record
// locks): the write-back waits for the lock, then reads the record again
// from the disk. A record the node gave to another caller meanwhile is left
// alone, though the scan had read it ahead.
struct LockedCase {
  const char* name;
  bool renamed;  // the node puts another caller in the record while it holds the lock
};
void PrintTo(const LockedCase& c, std::ostream* os) { *os << c.name; }

class LockedByANode : public ::testing::TestWithParam<LockedCase> {};

TEST_P(LockedByANode, TheWriteWaitsForTheLockAndReadsTheRecordAgain) {
  TempDir dir;
  WriteBoard(dir);
  const int node = ::open((dir / "USERS").c_str(), O_RDWR);
  ASSERT_GE(node, 0);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 400;  // JOHN SMITH's first record
  range.l_len = 400;
  ASSERT_EQ(::fcntl(node, F_OFD_SETLK, &range), 0);
  int waits = 0;
  auto at_wait = [&] {
    if (++waits != 3) return;
    if (GetParam().renamed) {
      ASSERT_EQ(::pwrite(node, "ZOE ZIMMER", 10, 400), 10);
    }
    range.l_type = F_UNLCK;
    ASSERT_EQ(::fcntl(node, F_OFD_SETLK, &range), 0);
  };
  varnek::UserRecord user;
  RunResult run = RunIn(dir, {.at_wait = at_wait}, [&](platform::Pc& pc) {
    ViewProgram vp(pc);
    vp.program.names = ListOf(pc, Records());
    vp.program.selected_record = 2;
    varnek::RecordView view = ViewOf(Records()[1], Users()[1]);
    std::memcpy(view.user.City, "NEW CITY                ", 24);
    view.form.Level = view.user.SecurityLevel = 50;
    varnek::WriteChanges(vp.program, view);
    user = view.user;
  });
  ::close(node);
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_GE(waits, 3);
  std::string expected = ExpectedUserFile(user);
  if (GetParam().renamed) {
    expected.replace(400, 400, demo::UserRecordBytes(Users()[1]));
    expected.replace(400, 10, "ZOE ZIMMER");
  }
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, LockedByANode,
                         ::testing::Values(LockedCase{"Released", false}, LockedCase{"GivenToAnotherCaller", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(WriteChanges, AUserFileInAnotherDirectoryIsWrittenThere) {
  TempDir dir;
  WriteBoard(dir, "pcb/users");
  ::chmod((dir / "pcb/users").c_str(), 0640);
  Written w = Write(dir, 2, "PCB\\USERS");
  ASSERT_EQ(w.run.exit_code, 0);
  EXPECT_TRUE(SameBytes(dir.Read("pcb/users"), ExpectedUserFile(w.user)));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"RECORDS.DAT", "pcb"}));
  EXPECT_EQ(std::filesystem::directory_iterator(dir / "pcb")->path().filename(), "users");
  struct stat st;
  ASSERT_EQ(::stat((dir / "pcb/users").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(WriteChanges, AUserFileOnAnotherFilesystemIsWrittenThere) {
  TempDir dir;
  struct stat here, there;
  if (::stat("/dev/shm", &there) != 0 || ::stat(dir.path().c_str(), &here) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second filesystem at /dev/shm";
  char pattern[] = "/dev/shm/varnek-drive-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string drive = pattern;
  dir.Write("RECORDS.DAT", RecordsBytes(Records()));
  {
    std::ofstream out(drive + "/USERS", std::ios::binary);
    out << UserFileBytes(Users());
  }
  Written w = Write(dir, 2, "X:\\USERS", {{"VARNEK_DRIVE_X", drive}});
  std::ifstream in(drive + "/USERS", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(drive)) left.push_back(e.path().filename().string());
  std::filesystem::remove_all(drive);
  ASSERT_EQ(w.run.exit_code, 0);
  EXPECT_TRUE(SameBytes(bytes, ExpectedUserFile(w.user)));
  EXPECT_EQ(left, std::vector<std::string>{"USERS"});
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"RECORDS.DAT"}));
}

// A node holds the user file open for its whole session and writes its
// callers' records through that handle: what it writes afterwards lands in
// the file.
TEST(WriteChanges, AUserFileHeldOpenByANodeKeepsTheNodesWrites) {
  TempDir dir;
  WriteBoard(dir);
  const int node = ::open((dir / "USERS").c_str(), O_RDWR);
  ASSERT_GE(node, 0);
  Written w = Write(dir, 2);
  const std::string stamp = "12:34";
  ASSERT_EQ(::pwrite(node, stamp.data(), stamp.size(), 2 * 400 + 93), 5);  // MARY's last time on
  struct stat held, named;
  ASSERT_EQ(::fstat(node, &held), 0);
  ::close(node);
  ASSERT_EQ(w.run.exit_code, 0);
  ASSERT_EQ(::stat((dir / "USERS").c_str(), &named), 0);
  EXPECT_EQ(held.st_ino, named.st_ino) << "the node's file is still the user file";
  std::string expected = ExpectedUserFile(w.user);
  expected.replace(2 * 400 + 93, 5, stamp);
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), expected));
  EXPECT_TRUE(SameBytes(dir.Read("RECORDS.DAT"), ExpectedRecordFile()));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"RECORDS.DAT", "USERS"}));
}

TEST(WriteChanges, TheFilesKeepTheirOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  TempDir dir;
  WriteBoard(dir);
  ASSERT_EQ(::chown((dir / "USERS").c_str(), 1234, 2345), 0);
  ASSERT_EQ(::chmod((dir / "USERS").c_str(), 0660), 0);
  ASSERT_EQ(::chown((dir / "RECORDS.DAT").c_str(), 1234, 2346), 0);
  ASSERT_EQ(::chmod((dir / "RECORDS.DAT").c_str(), 0604), 0);
  Written w = Write(dir, 2);
  ASSERT_EQ(w.run.exit_code, 0);
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), ExpectedUserFile(w.user)));
  for (auto [name, gid, mode] : {std::tuple{"USERS", 2345u, 0660u}, std::tuple{"RECORDS.DAT", 2346u, 0604u}}) {
    struct stat st;
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u) << name;
    EXPECT_EQ(st.st_gid, gid) << name;
    EXPECT_EQ(st.st_mode & 07777, mode) << name;
  }
}

TEST(WriteChanges, AUserFileReachedThroughALinkIsWrittenWhereTheLinkLeads) {
  TempDir dir;
  dir.Write("RECORDS.DAT", RecordsBytes(Records()));
  dir.Write("REAL/USERS", UserFileBytes(Users()));
  dir.MakeDir("PCB");
  ASSERT_EQ(::symlink("../REAL/USERS", (dir / "PCB/USERS").c_str()), 0);
  Written w = Write(dir, 2, "PCB\\USERS");
  ASSERT_EQ(w.run.exit_code, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "PCB/USERS"));
  EXPECT_EQ(std::filesystem::read_symlink(dir / "PCB/USERS"), "../REAL/USERS");
  EXPECT_TRUE(SameBytes(dir.Read("REAL/USERS"), ExpectedUserFile(w.user)));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"PCB", "REAL", "RECORDS.DAT"}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "REAL"), {}), 1);
}

}  // namespace
