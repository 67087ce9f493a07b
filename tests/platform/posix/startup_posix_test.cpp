// The start-up beside POSIX: a second run in another process, and a sparse
// RECORDS.DAT past 4 GiB.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "frame/startup_fixture.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;
using namespace startup_testing;

// What a run may change: every name with its size and modification time.
std::vector<std::string> Listing(const TempDir& dir) {
  std::vector<std::string> out;
  for (const std::string& name : dir.List()) {
    struct stat st;
    ::stat((dir / name).c_str(), &st);
    out.push_back(name + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                  std::to_string(st.st_mtim.tv_nsec));
  }
  return out;
}

TEST(StartUp, ASecondRunInTheSameDirectoryEndsBeforeItTouchesAFile) {
  TempDir dir;
  WriteBoard(dir);
  dir.Write("VARNEK.CNF", CnfBytes("PCB\\PCBOARD.DAT", "PCB\\USERS", "MARAVIND.CFG"));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t first = ::fork();  // a run in another process, claiming the directory
  ASSERT_GE(first, 0);
  if (first == 0) {
    platform::ScriptedHost host;
    platform::RunOptions options;
    options.directory = dir.path();
    platform::Pc pc(host, options);
    char claimed = pc.ClaimDirectory("RECORDS.DAT") == platform::DirectoryClaim::Claimed ? 1 : 0;
    [[maybe_unused]] ssize_t w = ::write(ready[1], &claimed, 1);
    ::pause();
    ::_exit(0);
  }
  char claimed = 0;
  ASSERT_EQ(::read(ready[0], &claimed, 1), 1);
  ASSERT_EQ(claimed, 1);
  const auto before = Listing(dir);
  RunResult second = RunIn(dir, {});
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.Row(1), "Varnek is already running in this directory.");
  EXPECT_EQ(Listing(dir), before);
  // The claim goes with its process, however that ends.
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  RunResult later = RunIn(dir, {.keys = {platform::keys::Esc()}});
  EXPECT_EQ(later.exit_code, 0);
  EXPECT_EQ(later.Row(1), "");
  EXPECT_EQ(later.keys_left, 0u) << "it reached the list";
}

TEST(StartUp, ARecordFileTooLargeForRecordNumbersIsRefusedUntouched) {
  TempDir dir;
  WriteBoard(dir);
  dir.Write("VARNEK.CNF", CnfBytes("PCB\\PCBOARD.DAT", "PCB\\USERS", "MARAVIND.CFG"));
  // 4 GiB and two records, sparse: its size does not fit in 32 bits.
  const off_t size = (off_t{1} << 32) + 2 * 23066;
  ASSERT_EQ(::truncate((dir / "RECORDS.DAT").c_str(), size), 0);
  const auto before = Listing(dir);
  RunResult run = RunIn(dir, {});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.Row(1), "Too many records in RECORDS.DAT (more than 32767)!");
  EXPECT_EQ(Listing(dir), before);
}

}  // namespace
