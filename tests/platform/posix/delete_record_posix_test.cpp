// Deleting a record with a symbolic link left where the copy goes: it is
// replaced, never followed.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/delete_record.h"
#include "records/record_fixture.h"

namespace varnek {
namespace {

using testing::FileBytes;
using testing::RecordsInFile;
using testing::TempDir;
using testing::WriteRecords;

class LeftoverLink : public ::testing::TestWithParam<bool> {};

TEST_P(LeftoverLink, IsReplacedNotFollowed) {
  TempDir dir;
  WriteRecords(dir, 3);
  const std::string outside = (dir / "outside.bin").string();
  const bool dangling = GetParam();
  if (!dangling) std::ofstream(outside, std::ios::binary) << "keep me";
  std::filesystem::create_symlink(outside, dir / "$$TMP$$.VK");
  testing::Run run(dir);
  NameList list;
  testing::ListKeeper keep(run.pc, list);
  std::int16_t current = 2;
  EXPECT_EQ(run([&](platform::Pc& pc) {
    list = testing::MakeList(pc, 3);
    DeleteRecord(pc, current, list);
  }), 0);
  if (dangling)
    EXPECT_FALSE(std::filesystem::exists(outside));
  else
    EXPECT_EQ(FileBytes(outside), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "RECORDS.DAT"));
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), (std::vector<int>{1, 3}));
}

INSTANTIATE_TEST_SUITE_P(ToAFileOrToNothing, LeftoverLink, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "ToNothing" : "ToAFile");
                         });

}  // namespace
}  // namespace varnek
