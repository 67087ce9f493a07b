// Writing the record view's changes beside POSIX: a leftover link, modes,
// another filesystem, a node's descriptor held open, owners, and a user file
// reached through a link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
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

TEST(WriteChanges, OverwritesALeftoverTemporaryFileWithoutFollowingALink) {
  TempDir dir;
  WriteBoard(dir);
  dir.Write("victim", "must stay");
  ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "$$TEMP$$.VK").c_str()), 0);
  Written w = Write(dir, 2);
  ASSERT_EQ(w.run.exit_code, 0);
  EXPECT_TRUE(SameBytes(dir.Read("victim"), "must stay"));
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), ExpectedUserFile(w.user)));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"RECORDS.DAT", "USERS", "victim"}));

  TempDir plain;
  WriteBoard(plain);
  plain.Write("$$TEMP$$.VK", std::string(100000, 'j'));
  Written p = Write(plain, 2);
  ASSERT_EQ(p.run.exit_code, 0);
  EXPECT_TRUE(SameBytes(plain.Read("USERS"), ExpectedUserFile(p.user)));
  EXPECT_FALSE(plain.Exists("$$TEMP$$.VK"));
}

TEST(WriteChanges, AUserFileInAnotherDirectoryIsReplacedThereUnderItsOwnName) {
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

TEST(WriteChanges, AUserFileOnAnotherFilesystemIsReplacedWithoutBeingLost) {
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
// callers' records through that handle. The caller's record is written where
// it lies (a replacement would leave the node writing into a file without a
// name), and what the node writes afterwards lands in the file.
TEST(WriteChanges, AUserFileHeldOpenByANodeIsWrittenInPlaceAndKeepsTheNodesWrites) {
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
  const auto records = Records();
  EXPECT_TRUE(SameBytes(dir.Read("RECORDS.DAT"), demo::FormRecordBytes(records[0]) + EditedForm(1) +
                                                      demo::FormRecordBytes(records[2]) + EditedForm(1)));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"RECORDS.DAT", "USERS"}));
}

TEST(WriteChanges, AReplacedFileKeepsItsOwnerGroupAndMode) {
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

TEST(WriteChanges, AUserFileReachedThroughALinkIsReplacedWhereTheLinkLeads) {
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
