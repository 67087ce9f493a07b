// Deleting records beside other POSIX processes: a holder of RECORDS.DAT's
// descriptor, a holder the lease cannot see (another user), and a second
// process appending during a long deletion.
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/live_board_fixture.h"
#include "records/record_fixture.h"

namespace varnek {
namespace {

using testing::Delete;
using testing::FileBytes;
using testing::Names;
using testing::OtherProgram;
using testing::Outcome;
using testing::Range;
using testing::RecordBytes;
using testing::RecordsInFile;
using testing::TempDir;
using testing::WriteRecords;

// A holder of RECORDS.DAT, such as a questionnaire program under a DOS
// emulator, would go on writing into a file without a name if a copy took
// the name: the records move down in the file itself instead, and what the
// holder writes afterwards lands in RECORDS.DAT.
TEST(LiveBoard, AHeldRecordsDatIsDeletedInTheFileItself) {
  TempDir dir;
  WriteRecords(dir, 4);
  const int holder = ::open((dir / "RECORDS.DAT").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  struct stat before;
  ASSERT_EQ(::fstat(holder, &before), 0);
  OtherProgram host;
  Outcome outcome = Delete(dir, host, 4, 1);
  const std::string fifth = RecordBytes(5);
  EXPECT_EQ(::pwrite(holder, fifth.data(), fifth.size(), 3 * kFormRecordSize), static_cast<ssize_t>(fifth.size()));
  ::close(holder);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.list, Names({2, 3, 4}));
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), (std::vector<int>{2, 3, 4, 5}));
  struct stat after;
  ASSERT_EQ(::stat((dir / "RECORDS.DAT").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_FALSE(std::filesystem::exists(dir / "$$TMP$$.VK"));
  EXPECT_FALSE(std::filesystem::exists(dir / "VARNEK.JNL"));
}

// The board's programs run as the board's user and the SysOp as another
// user of its group: the system shows it none of the programs that hold
// RECORDS.DAT, so no copy may take its place. The records move down in the
// file itself, which keeps its owner and group.
TEST(LiveBoard, AsAnotherUserOfTheGroupTheRecordsMoveDownInTheFileItself) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  TempDir dir;
  WriteRecords(dir, 4);
  ASSERT_EQ(::chown(dir.path().c_str(), 4400, 4500), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 02775), 0);
  ASSERT_EQ(::chown((dir / "RECORDS.DAT").c_str(), 4400, 4500), 0);
  ASSERT_EQ(::chmod((dir / "RECORDS.DAT").c_str(), 0664), 0);
  const int holder = ::open((dir / "RECORDS.DAT").c_str(), O_RDWR);  // the board's program
  ASSERT_GE(holder, 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(4500) != 0 || ::setuid(4321) != 0) ::_exit(90);
    OtherProgram host;
    ::_exit(Delete(dir, host, 4, 2).exit_code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const std::string fifth = RecordBytes(5);
  EXPECT_EQ(::pwrite(holder, fifth.data(), fifth.size(), 3 * kFormRecordSize), static_cast<ssize_t>(fifth.size()));
  ::close(holder);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), (std::vector<int>{1, 3, 4, 5}));
  struct stat st;
  ASSERT_EQ(::stat((dir / "RECORDS.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4400u);
  EXPECT_EQ(st.st_gid, 4500u);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// A real second process appending fifty records a second while a
// long deletion runs: every record it appended is in the file once, in order.
TEST(LiveBoard, ARecordAppendedByAnotherProcessDuringALongDeletionIsKept) {
  TempDir dir;
  WriteRecords(dir, 1000);
  int ready[2], stop[2], count[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(stop), 0);
  ASSERT_EQ(::pipe(count), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
    char go = 1;
    int n = 1000;
    [[maybe_unused]] ssize_t w = ::write(ready[1], &go, 1);
    while (::read(stop[0], &go, 1) != 1) {
      const std::string record = RecordBytes(n);
      int fd = ::open((dir / "RECORDS.DAT").c_str(), O_WRONLY | O_APPEND);
      if (fd >= 0) {
        if (::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size())) ++n;
        ::close(fd);
      }
      ::usleep(20000);
    }
    w = ::write(count[1], &n, sizeof n);
    ::_exit(0);
  }
  char go;
  ASSERT_EQ(::read(ready[0], &go, 1), 1);
  OtherProgram host;
  host.real_time = true;
  Outcome outcome = Delete(dir, host, 1000, 150);
  ASSERT_EQ(::write(stop[1], &go, 1), 1);
  int last = 0;
  ASSERT_EQ(::read(count[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
  ::waitpid(child, nullptr, 0);
  for (int fd : {ready[0], ready[1], stop[0], stop[1], count[0], count[1]}) ::close(fd);

  EXPECT_EQ(outcome.exit_code, 0);
  std::vector<int> expected = Range(1, 149);
  for (int n = 151; n <= 1000; ++n) expected.push_back(n);
  for (int n = 1000; n < last; ++n) expected.push_back(n);
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), expected);
  EXPECT_GT(last, 1000) << "the other process appended while the deletion ran";
  // The list stands for the copy, which holds every record appended up to
  // its replacement; later ones are in the file, to be listed next time.
  ASSERT_EQ(outcome.list.size(), static_cast<std::size_t>(outcome.count));
  ASSERT_LE(outcome.list.size(), expected.size());
  expected.resize(outcome.list.size());
  EXPECT_EQ(outcome.list, Names(expected));
}

}  // namespace
}  // namespace varnek
