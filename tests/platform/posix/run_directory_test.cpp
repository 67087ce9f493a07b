// Which directories a run can be given: `varnek DIR` says why before it
// touches the terminal.
#include "platform/dos/run_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/posix/other_user.h"
#include "support/program_run.h"

namespace {

TEST(RunDirectory, OnlyAnExistingDirectoryIsTaken) {
  testing_support::TempDir dir;
  dir.MakeDir("BOARD");
  dir.Write("RECORDS.DAT", "x");
  const struct {
    std::string path;
    std::string problem;
  } cases[] = {
      {dir.path(), ""},
      {dir / "BOARD", ""},
      {dir / "BOARD/", ""},
      {dir / "RECORDS.DAT", "Not a directory"},
      {dir / "MISSING", "No such file or directory"},
      {dir / "RECORDS.DAT/BOARD", "Not a directory"},
      {"", "No such file or directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::RunDirectoryProblem(c.path), c.problem) << "'" << c.path << "'";
}

}  // namespace

// ---- One run per board directory, whoever runs it -----------------------------

namespace claims {

using posix_testing::Child;
using testing_support::TempDir;

enum class First { None, OtherUser, Root };

struct ClaimCase {
  const char* name;
  mode_t directory_mode;
  First first;                                      // a run that holds the directory meanwhile
  std::function<void(const TempDir&)> prepare;      // before the runs
  std::string row;                                  // the second run's first row
  int lock_file_mode;  // VARNEK.LCK's permissions afterwards; -1: no lock file made
};

void PrintTo(const ClaimCase& c, std::ostream* os) { *os << c.name; }

class Claim : public ::testing::TestWithParam<ClaimCase> {};

constexpr const char* kRunning = "Varnek is already running in this directory.";
constexpr const char* kNoClaim = "Varnek cannot lock this directory against a second run!";
// A claimed run goes on to the start-up, which finds no board here.
constexpr const char* kClaimed = "No records found!";

// The second run is the whole program as the other user, in a board
// directory the other user may write to and search.
TEST_P(Claim, TheSecondRunInTheDirectoryStopsAndNoClaimMeansNoRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  const ClaimCase& c = GetParam();
  const mode_t umask_before = ::umask(022);
  TempDir board;
  if (c.prepare) c.prepare(board);
  ASSERT_EQ(::chmod(board.path().c_str(), c.directory_mode), 0);
  std::unique_ptr<Child> first;
  if (c.first != First::None) {
    first = std::make_unique<Child>(c.first == First::OtherUser, [&](int out) {
      platform::ScriptedHost host;
      platform::RunOptions options;
      options.directory = board.path();
      platform::Pc pc(host, options);
      const bool claimed = pc.ClaimDirectory("RECORDS.DAT") == platform::DirectoryClaim::Claimed;
      posix_testing::Say(out, claimed ? "claimed" : "refused");
      ::pause();  // holds the claim until killed
    });
    ASSERT_EQ(first->Read(7), "claimed");
  }
  Child second(true, [&](int out) {
    testing_support::RunResult run = testing_support::RunIn(board, {});
    posix_testing::Say(out, run.Row(1));
  });
  const std::string row = second.Finish();
  if (first) first->Kill();
  EXPECT_EQ(second.exit_status(), 0);
  EXPECT_EQ(row, c.row);
  struct stat st;
  if (c.lock_file_mode < 0) {
    EXPECT_TRUE(::lstat((board / "VARNEK.LCK").c_str(), &st) != 0 || !S_ISREG(st.st_mode)) << "no lock file made";
  } else {
    ASSERT_EQ(::lstat((board / "VARNEK.LCK").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, static_cast<mode_t>(c.lock_file_mode));
  }
  ::umask(umask_before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Claim,
    ::testing::Values(
        // The directory cannot be read (so not locked) by the other user: the
        // claim goes through VARNEK.LCK, made by the first run.
        ClaimCase{"UnreadableHeldByAnotherRun", 0333, First::OtherUser, nullptr, kRunning, 0644},
        ClaimCase{"UnreadableFree", 0333, First::None, nullptr, kClaimed, 0644},
        // Root can lock the directory itself; it takes VARNEK.LCK as well, for
        // the runs that cannot.
        ClaimCase{"UnreadableHeldByRoot", 0333, First::Root,
                  [](const TempDir& d) {
                    // The board's own user is the other user: the lock file is made theirs.
                    d.Write("RECORDS.DAT", "");
                    ::chown((d / "RECORDS.DAT").c_str(), posix_testing::kOtherUser, posix_testing::kOtherUser);
                    ::chmod((d / "RECORDS.DAT").c_str(), 0664);
                  },
                  kRunning, 0664},
        // The board's file is writable by the group: so is the lock file.
        ClaimCase{"UnreadableWithAGroupWritableBoard", 0333, First::None,
                  [](const TempDir& d) {
                    d.Write("RECORDS.DAT", "");
                    ::chmod((d / "RECORDS.DAT").c_str(), 0664);
                  },
                  kClaimed, 0664},
        // Nothing can be locked: neither the directory (no read access) nor a
        // file in it (no write access, or a link that is never followed).
        ClaimCase{"SearchOnly", 0111, First::None, nullptr, kNoClaim, -1},
        ClaimCase{"LockFileIsALink", 0333, First::None,
                  [](const TempDir& d) {
                    d.Write("ELSEWHERE", "");
                    ::chmod((d / "ELSEWHERE").c_str(), 0666);
                    ::symlink((d / "ELSEWHERE").c_str(), (d / "VARNEK.LCK").c_str());
                  },
                  kNoClaim, -1},
        // A directory every run can open and lock: no lock file is made.
        ClaimCase{"ReadableHeldByAnotherRun", 0777, First::OtherUser, nullptr, kRunning, -1},
        ClaimCase{"ReadableFree", 0777, First::None, nullptr, kClaimed, -1}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace claims
