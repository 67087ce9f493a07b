// Writing the record view's changes into the user file and RECORDS.DAT.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "view/view_fixture.h"
#include "view/write_changes.h"
#include "view/write_changes_fixture.h"

namespace {

using namespace testing_support;
using namespace view_testing;
using namespace write_changes_testing;

TEST(WriteChanges, ReplacesEveryRecordOfTheCallerAndCopiesTheRestByteForByte) {
  TempDir dir;
  WriteBoard(dir);
  Written w = Write(dir, 2);
  ASSERT_EQ(w.run.exit_code, 0);
  EXPECT_EQ(std::string(w.user.SysopComment, 30), kStamp);
  varnek::UserRecord expected = UserFrom(demo::UserRecordBytes(Users()[1]));
  std::memcpy(expected.City, "NEW CITY                ", 24);
  expected.SecurityLevel = 50;
  std::memcpy(expected.SysopComment, kStamp.data(), 30);
  EXPECT_EQ(BytesOf(w.user), BytesOf(expected));  // only the stamp besides the edits
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), ExpectedUserFile(expected)));
  const auto records = Records();
  // Record 4 shares the name: it is replaced by the view's record 2.
  EXPECT_TRUE(SameBytes(dir.Read("RECORDS.DAT"), demo::FormRecordBytes(records[0]) + EditedForm(1) +
                                                      demo::FormRecordBytes(records[2]) + EditedForm(1)));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"RECORDS.DAT", "USERS"}));
  EXPECT_EQ(w.run.Row(1), "Writing changes to Userfile..");
  EXPECT_EQ(w.run.Row(2), "Writing changes to RECORDS.DAT...");
  EXPECT_EQ(w.run.cells[1], 0x09);  // in the colours the record screen left
}

TEST(WriteChanges, UpdatesTheSelectedNodeOnly) {
  for (std::int16_t selected : {1, 2, 4}) {
    TempDir dir;
    WriteBoard(dir);
    Written w = Write(dir, selected);
    ASSERT_EQ(w.run.exit_code, 0) << selected;
    std::vector<int> levels = {10, 10, 40, 10};
    levels[static_cast<std::size_t>(selected - 1)] = 50;
    EXPECT_EQ(w.node_levels, levels) << selected;
    EXPECT_EQ(w.node_names[static_cast<std::size_t>(selected - 1)],
              demo::FormRecordBytes(Records()[static_cast<std::size_t>(selected - 1)]).substr(0, 25));
  }
}

// A torn file stops its pass before anything is replaced; a stop in the
// second pass leaves the first pass's file written.
TEST(WriteChanges, ATornUserFileStopsWithBothFilesUntouched) {
  TempDir dir;
  WriteBoard(dir);
  const std::string torn = UserFileBytes(Users()) + std::string(123, 't');
  dir.Write("USERS", torn);
  Written w = Write(dir, 2);
  EXPECT_EQ(w.run.exit_code, 100);
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), torn));
  EXPECT_TRUE(SameBytes(dir.Read("RECORDS.DAT"), RecordsBytes(Records())));
}

TEST(WriteChanges, ATornRecordFileStopsAfterTheUserFileWasWritten) {
  TempDir dir;
  WriteBoard(dir);
  const std::string torn = RecordsBytes(Records()) + std::string(5000, 't');
  dir.Write("RECORDS.DAT", torn);
  Written w = Write(dir, 2);
  EXPECT_EQ(w.run.exit_code, 100);
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), ExpectedUserFile(w.user)));
  EXPECT_TRUE(SameBytes(dir.Read("RECORDS.DAT"), torn));
}

struct FaultCase {
  const char* name;
  platform::DosFault fault;
  bool complete_copy_left;  // the temporary file holds the whole new user file
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class WriteChangesFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(WriteChangesFault, StopsWithTheOldFilesInPlace) {
  const FaultCase& c = GetParam();
  TempDir dir;
  WriteBoard(dir);
  varnek::UserRecord user;
  RunResult run = RunIn(dir, {.before = [&](platform::Pc& pc) { pc.InjectDosFault(c.fault); }},
                        [&](platform::Pc& pc) {
                          ViewProgram vp(pc);
                          varnek::NameList list = ListOf(pc, Records());
                          ListKeeper keeper(pc, list);
                          varnek::FormRecord form = FormFrom(demo::FormRecordBytes(Records()[1]));
                          user = UserFrom(demo::UserRecordBytes(Users()[1]));
                          varnek::WriteChanges(vp.program, form, user, list, 2);
                        });
  EXPECT_EQ(run.exit_code, c.fault.error);
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), UserFileBytes(Users())));
  EXPECT_TRUE(SameBytes(dir.Read("RECORDS.DAT"), RecordsBytes(Records())));
  if (c.complete_copy_left) {
    EXPECT_TRUE(SameBytes(dir.Read("$$TEMP$$.VK"), ExpectedUserFile(user)));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteChangesFault,
                         ::testing::Values(FaultCase{"ReadFails", {0x3F, 30, 1}, false},
                                           FaultCase{"WriteFails", {0x40, 29, 1}, false},
                                           FaultCase{"ReplaceFails", {0x56, 5, 1}, true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
