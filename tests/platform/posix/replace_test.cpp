// The replacement of a file beside other programs and users on POSIX: a
// file another program renames onto the target at the moment of the
// exchange stays its own, a copy staged on the target's filesystem has no
// name while it is made, and a directory that cannot be flushed after the
// change is a warning, not a failure of the change.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/posix/other_user.h"
#include "platform/posix/replace_hook.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;
using platform::File;
using platform::Pc;

// The two ways the program replaces a file: by name (VARNEK.CNF, a closed
// copy), and an open copy in place of the open original it was made from
// (RECORDS.DAT, the user file).
enum class Way { ByName, OpenOriginal };

const char* NameOf(Way way) { return way == Way::ByName ? "by name" : "of the open original"; }

// Replaces RECORDS.DAT with a copy holding `text` in the run's directory:
// the pending result after it (0 when done).
std::uint16_t ReplaceRecords(Pc& pc, Way way, const std::string& text) {
  File copy, original;
  pc.Assign(copy, "$$TMP$$.VK");
  pc.Rewrite(copy, static_cast<std::uint16_t>(text.size()));
  pc.Write(copy, text.data());
  if (way == Way::ByName) {
    pc.Close(copy);
    return Unchecked(pc, [&] { pc.ReplaceFile(copy, "RECORDS.DAT"); });
  }
  pc.Assign(original, "RECORDS.DAT");
  pc.Reset(original, static_cast<std::uint16_t>(text.size()));
  const platform::FileStamp stamp = pc.Stamp(original);
  pc.Commit(copy);
  const std::uint16_t result = Unchecked(pc, [&] { pc.ReplaceFile(copy, original, stamp); });
  if (result != 0) {
    pc.Close(copy);
    pc.Close(original);
  }
  return result;
}

// Another program's file, renamed onto the target's name in the moment
// before the exchange.
std::string g_other_file;

void RenameAnotherFileOntoTheTarget(const std::string&, const std::string& target) {
  std::rename(g_other_file.c_str(), target.c_str());
}

TEST(Replace, AFileRenamedOntoTheTargetJustBeforeTheExchangeStaysUnderItsName) {
  for (Way way : {Way::ByName, Way::OpenOriginal}) {
    TempDir dir;
    dir.Write("RECORDS.DAT", "old");
    dir.Write("OTHER", "its");
    g_other_file = dir / "OTHER";
    std::uint16_t result = 0;
    platform::host::before_exchange_for_tests = RenameAnotherFileOntoTheTarget;
    RunResult r = RunIn(dir, {}, [&](Pc& pc) { result = ReplaceRecords(pc, way, "new"); });
    platform::host::before_exchange_for_tests = nullptr;
    EXPECT_EQ(r.exit_code, 0) << NameOf(way);
    EXPECT_EQ(result, 5) << NameOf(way) << ": refused, access denied";
    EXPECT_EQ(dir.Read("RECORDS.DAT"), "its") << NameOf(way) << ": the other program's file, untouched";
    EXPECT_EQ(dir.Read("$$TMP$$.VK"), "new") << NameOf(way) << ": the copy is left as it was";
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"$$TMP$$.VK", "RECORDS.DAT"})) << NameOf(way);
  }
}

std::vector<std::string> g_names_while_staged;

void ListTheStagingDirectory(const std::string& directory) {
  g_names_while_staged.clear();
  if (DIR* d = ::opendir(directory.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.' || std::string(e->d_name).starts_with(".varnek")) g_names_while_staged.push_back(e->d_name);
    ::closedir(d);
  }
}

// A target on another filesystem: the copy is staged beside it, and has
// no name there while it is made (a crash then would leave nothing behind).
TEST(Replace, ACopyStagedOnTheTargetsFilesystemHasNoNameWhileItIsMade) {
  struct stat a, b;
  TempDir dir;
  if (::stat("/dev/shm", &b) != 0 || ::stat(dir.path().c_str(), &a) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second filesystem here";
  for (Way way : {Way::ByName, Way::OpenOriginal}) {
    const std::string other = MakeTempDirectory("/dev/shm/varnek-stage");
    {
      std::FILE* f = std::fopen((other + "/RECORDS.DAT").c_str(), "w");
      std::fputs("old", f);
      std::fclose(f);
    }
    ::symlink((other + "/RECORDS.DAT").c_str(), (dir / "RECORDS.DAT").c_str());
    g_names_while_staged = {"not staged"};
    platform::host::staged_for_tests = ListTheStagingDirectory;
    std::uint16_t result = 1;
    RunResult r = RunIn(dir, {}, [&](Pc& pc) { result = ReplaceRecords(pc, way, "new"); });
    platform::host::staged_for_tests = nullptr;
    EXPECT_EQ(r.exit_code, 0) << NameOf(way);
    EXPECT_EQ(result, 0) << NameOf(way);
    EXPECT_EQ(g_names_while_staged, std::vector<std::string>{"RECORDS.DAT"}) << NameOf(way);
    std::FILE* f = std::fopen((other + "/RECORDS.DAT").c_str(), "r");
    char text[8] = {};
    ASSERT_NE(f, nullptr);
    std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    EXPECT_STREQ(text, "new") << NameOf(way);
    ListTheStagingDirectory(other);
    EXPECT_EQ(g_names_while_staged, std::vector<std::string>{"RECORDS.DAT"}) << NameOf(way) << ": nothing left";
    std::remove((other + "/RECORDS.DAT").c_str());
    ::rmdir(other.c_str());
    std::remove((dir / "RECORDS.DAT").c_str());
    std::remove((dir / "$$TMP$$.VK").c_str());
  }
}

// A board directory the SysOp may write to but not read: its flush after the
// replacement cannot be had (the directory cannot be opened). The change is
// made and stays made; the run says so in a warning and goes on.
TEST(Replace, ADirectoryThatCannotBeFlushedAfterTheChangeIsAWarning) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  for (Way way : {Way::ByName, Way::OpenOriginal}) {
    TempDir dir;
    dir.Write("RECORDS.DAT", "old");
    ::chmod((dir / "RECORDS.DAT").c_str(), 0666);
    ::chmod(dir.path().c_str(), 0333);
    posix_testing::Child run(true, [&](int out) {
      std::uint16_t result = 1;
      std::vector<std::string> warnings;
      RunResult r = RunIn(dir, {}, [&](Pc& pc) {
        result = ReplaceRecords(pc, way, "new");
        pc.WriteLn("after");
        warnings = pc.Warnings();
      });
      std::string said = std::to_string(r.exit_code) + " " + std::to_string(result) + " " + r.Row(1) + "\n";
      for (const std::string& w : warnings) said += w + "\n";
      posix_testing::Say(out, said);
    });
    const std::string said = run.Finish();
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(said, "0 0 after\nthe directory of " + dir.path() +
                        "/RECORDS.DAT could not be flushed to disk after it was rewritten (Permission denied); a "
                        "power loss may undo the change\n")
        << NameOf(way);
    EXPECT_EQ(dir.Read("RECORDS.DAT"), "new") << NameOf(way);
  }
}

}  // namespace
