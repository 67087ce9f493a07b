// Which directories a run can be given: `varnek DIR` says why before it
// touches the terminal.
#include "platform/dos/run_directory.h"

#include <gtest/gtest.h>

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
