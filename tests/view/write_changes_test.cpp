// Writing the record view's changes into the user file and RECORDS.DAT:
// field by field, where the records lie.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "platform/runtime/testing.h"
#include "view/view_fixture.h"
#include "view/write_changes.h"
#include "view/write_changes_fixture.h"

namespace {

using namespace testing_support;
using namespace view_testing;
using namespace write_changes_testing;

TEST(WriteChanges, WritesTheChangedFieldsIntoEveryRecordOfTheCallerAndNothingElse) {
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
  // The second JOHN SMITH keeps all but the fields written: his own password,
  // phones, comments and the bytes nothing interprets.
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), ExpectedUserFile(expected)));
  EXPECT_NE(dir.Read("USERS").substr(3 * 400 + 183, 217), BytesOf(expected).substr(183, 217));
  // Record 4 shares the name: its level byte changes, its answers stay its own.
  EXPECT_TRUE(SameBytes(dir.Read("RECORDS.DAT"), ExpectedRecordFile()));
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

// A node writes the very caller the SysOp is editing while the record view
// is open: everything it wrote outside the fields the SysOp changed stays.
struct EditCase {
  const char* name;
  std::function<void(varnek::RecordView&)> edit;
  std::vector<std::pair<int, int>> ours;  // (offset, width) of the user record's fields written
  bool level;                             // the level changed: RECORDS.DAT's level byte is written
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class NodeWritesTheEditedCaller : public ::testing::TestWithParam<EditCase> {};

TEST_P(NodeWritesTheEditedCaller, OnlyTheChangedFieldsAndTheStampAreWritten) {
  const EditCase& c = GetParam();
  TempDir dir;
  WriteBoard(dir);
  // What the node writes into JOHN's first user record, and the
  // questionnaire program into his first form record, after the view read them.
  auto node_writes = [&] {
    std::fstream users(dir / "USERS", std::ios::binary | std::ios::in | std::ios::out);
    users.seekp(400 + 25);
    users << "NODE CITY               " << "NODEPASS    ";
    users.seekp(400 + 93);
    users << "12:34";
    users.seekp(400 + 107);
    users << static_cast<char>(77);
    std::fstream records(dir / "RECORDS.DAT", std::ios::binary | std::ios::in | std::ios::out);
    records.seekp(23066 + 26 + 1);
    records << "node";
  };
  std::string user_file, record_file;
  RunResult run = RunIn(dir, {}, [&](platform::Pc& pc) {
    ViewProgram vp(pc);
    vp.program.names = ListOf(pc, Records());
    vp.program.selected_record = 2;
    varnek::RecordView view = ViewOf(Records()[1], Users()[1]);
    c.edit(view);
    node_writes();
    user_file = dir.Read("USERS");
    record_file = dir.Read("RECORDS.DAT");
    varnek::WriteChanges(vp.program, view);
    for (auto [offset, width] : c.ours) {
      const std::string mine(reinterpret_cast<const char*>(&view.user) + offset, static_cast<std::size_t>(width));
      user_file.replace(static_cast<std::size_t>(400 + offset), static_cast<std::size_t>(width), mine);
      user_file.replace(static_cast<std::size_t>(1200 + offset), static_cast<std::size_t>(width), mine);
    }
  });
  ASSERT_EQ(run.exit_code, 0);
  for (std::size_t at : {400u + 153u, 1200u + 153u}) user_file.replace(at, 30, kStamp);
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), user_file));
  if (c.level) {
    record_file[23066 + 25] = 50;
    record_file[3 * 23066 + 25] = 50;
  }
  EXPECT_TRUE(SameBytes(dir.Read("RECORDS.DAT"), record_file));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NodeWritesTheEditedCaller,
    ::testing::Values(
        EditCase{"City", [](varnek::RecordView& v) { std::memcpy(v.user.City, "SYSOP CITY              ", 24); },
                 {{25, 24}}, false},
        EditCase{"Password", [](varnek::RecordView& v) { std::memcpy(v.user.Password, "NEWPASS     ", 12); },
                 {{49, 12}}, false},
        EditCase{"Level",
                 [](varnek::RecordView& v) {
                   v.form.Level = 50;
                   v.user.SecurityLevel = 50;
                 },
                 {{107, 1}}, true},
        // C, then the same text again: only the stamp is written.
        EditCase{"NothingButTheStamp", [](varnek::RecordView&) {}, {}, false}),
    [](const auto& p) { return std::string(p.param.name); });

// A torn file stops its pass before anything is written; a stop in the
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
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class WriteChangesFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(WriteChangesFault, StopsWithTheFilesAsTheyWere) {
  const FaultCase& c = GetParam();
  TempDir dir;
  WriteBoard(dir);
  RunResult run = RunIn(dir, {.before = [&](platform::Pc& pc) { platform::InjectDosFault(pc, c.fault); }},
                        [&](platform::Pc& pc) {
                          ViewProgram vp(pc);
                          vp.program.names = ListOf(pc, Records());
                          vp.program.selected_record = 2;
                          varnek::RecordView view = ViewOf(Records()[1], Users()[1]);
                          view.form.Level = view.user.SecurityLevel = 50;
                          varnek::WriteChanges(vp.program, view);
                        });
  EXPECT_EQ(run.exit_code, c.fault.error);
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), UserFileBytes(Users())));
  EXPECT_TRUE(SameBytes(dir.Read("RECORDS.DAT"), RecordsBytes(Records())));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"RECORDS.DAT", "USERS"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteChangesFault,
                         ::testing::Values(FaultCase{"ReadFails", {0x3F, 30, 1}},
                                           FaultCase{"WriteFails", {0x40, 29, 1}},
                                           // Another program keeps the caller's record locked.
                                           FaultCase{"LockStaysHeld", {0x5C, 33, 50}}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
