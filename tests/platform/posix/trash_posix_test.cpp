// Putting a record back beside a real second process that appends to
// RECORDS.DAT as the questionnaire program does: neither write takes the
// other's place.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/live_board_fixture.h"
#include "records/record_fixture.h"
#include "trash/trash_command.h"

namespace varnek {
namespace {

using testing::RecordBytes;
using testing::RecordsInFile;
using testing::TempDir;
using testing::WriteRecords;

TEST(Trash, AnUndeleteBesideAnAppenderLosesNeitherRecord) {
  TempDir dir;
  WriteRecords(dir, 3);
  {
    testing::OtherProgram host;
    ASSERT_EQ(testing::Delete(dir, host, 3, 2).exit_code, 0);
  }
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char c;
    if (::read(go[0], &c, 1) != 1) ::_exit(90);
    for (int n = 100; n < 300; ++n) {
      const std::string record = RecordBytes(n);
      const int fd = ::open((dir / "RECORDS.DAT").c_str(), O_WRONLY | O_APPEND);
      if (fd < 0 || ::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) ::_exit(91);
      ::close(fd);
    }
    ::_exit(0);
  }
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  testing::OtherProgram host;
  host.real_time = true;  // a part record is waited for as long as it takes the other process
  const std::vector<std::string_view> args = {"1", dir.path().c_str()};
  platform::RunOptions options;
  options.environment = std::map<std::string, std::string>{};
  const int undeleted = RunTrashCommand(host, options, TrashCommand::Undelete, args);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(go[0]);
  ::close(go[1]);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(undeleted, 0);
  std::vector<int> left = RecordsInFile(dir / "RECORDS.DAT");  // each record whole
  ASSERT_EQ(left.size(), 2u + 1u + 200u);
  EXPECT_EQ(std::count(left.begin(), left.end(), 2), 1);
  std::sort(left.begin(), left.end());
  for (int n = 100; n < 300; ++n) EXPECT_TRUE(std::binary_search(left.begin(), left.end(), n)) << n;
}

// The trash has RECORDS.DAT's mode and group, and a RECORDS.DAT that
// undelete has to make again gets them back.
TEST(Trash, TheTrashAndARecordsDatMadeAgainHaveTheKeptAccess) {
  TempDir dir;
  WriteRecords(dir, 1);
  ::chmod((dir / "RECORDS.DAT").c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((dir / "RECORDS.DAT").c_str(), 0, 4500), 0);
  }
  {
    testing::OtherProgram host;
    ASSERT_EQ(testing::Delete(dir, host, 1, 1).exit_code, 0);
  }
  ::unlink((dir / "RECORDS.DAT").c_str());
  platform::ScriptedHost host;
  const std::vector<std::string_view> args = {"1", dir.path().c_str()};
  platform::RunOptions options;
  options.environment = std::map<std::string, std::string>{};
  ASSERT_EQ(RunTrashCommand(host, options, TrashCommand::Undelete, args), 0);
  for (const char* name : {"RECORDS.DAT", "VARNEK.DEL"}) {
    struct stat st {};
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
    if (root) {
      EXPECT_EQ(st.st_gid, 4500u) << name;
    }
  }
}

}  // namespace
}  // namespace varnek
