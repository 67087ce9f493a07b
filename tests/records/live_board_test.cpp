// Deleting records beside other programs that append to RECORDS.DAT, write
// into it or hold it open while the SysOp works.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/browser.h"
#include "records/delete_record.h"
#include "records/live_board_fixture.h"
#include "records/record_fixture.h"

namespace varnek {
namespace {

using testing::Append;
using testing::Delete;
using testing::FileBytes;
using testing::ListNames;
using testing::Names;
using testing::OtherProgram;
using testing::Outcome;
using testing::Range;
using testing::RecordBytes;
using testing::RecordsInFile;
using testing::TempDir;
using testing::WriteRecords;

TEST(LiveBoard, RecordsAppendedSinceTheLoadAreListedAfterADeletionAndCanBeDeleted) {
  TempDir dir;
  WriteRecords(dir, 21);
  testing::Run run(dir, {platform::keys::Extended(32), platform::keys::Extended(79), platform::keys::Extended(32),
                         platform::keys::Esc()});
  NameList list;
  testing::ListKeeper keep(run.pc, list);
  BrowserState state;
  state.Current = state.Previous = state.PageTop = 1;
  EXPECT_EQ(run([&](platform::Pc& pc) {
    list = testing::MakeList(pc, 21);
    Append(dir, Range(22, 51));  // another program, after the list was loaded
    BrowseList(pc, state, list);
  }), 0);
  // Alt-D on record 1, End (now record 50, the last appended), Alt-D.
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), Range(2, 50));
  EXPECT_EQ(list.Count, 49);
  EXPECT_EQ(ListNames(list), Names(Range(2, 50)));
  EXPECT_EQ(state.Current, 49);
}

struct MeanwhileCase {
  const char* what;
  std::function<void(const TempDir&)> act;  // at 50 %, once
  std::vector<int> expected;                // RECORDS.DAT afterwards, record 2 of 1-6 deleted
};
void PrintTo(const MeanwhileCase& c, std::ostream* os) { *os << c.what; }

class WrittenDuringTheCopy : public ::testing::TestWithParam<MeanwhileCase> {};

TEST_P(WrittenDuringTheCopy, NothingTheOtherProgramWroteIsLost) {
  const MeanwhileCase& c = GetParam();
  TempDir dir;
  WriteRecords(dir, 6);
  OtherProgram host;
  bool done = false;
  host.at_percent = [&](const std::string& percent) {
    if (percent == "50" && !done) c.act(dir);
    done = done || percent == "50";
  };
  Outcome outcome = Delete(dir, host, 6, 2);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), c.expected);
  EXPECT_EQ(outcome.count, static_cast<std::int32_t>(c.expected.size()));
  EXPECT_EQ(outcome.list.size(), c.expected.size()) << "a node for every record";
  EXPECT_FALSE(std::filesystem::exists(dir / "$$TMP$$.VK"));
}

void Overwrite(const TempDir& dir, int position, int with) {
  std::fstream f(dir / "RECORDS.DAT", std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(position - 1) * kFormRecordSize);
  f << RecordBytes(with);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrittenDuringTheCopy,
    ::testing::Values(
        MeanwhileCase{"two records appended", [](const TempDir& d) { Append(d, {7, 8}); }, {1, 3, 4, 5, 6, 7, 8}},
        MeanwhileCase{"a copied record rewritten", [](const TempDir& d) { Overwrite(d, 1, 9); }, {9, 3, 4, 5, 6}},
        MeanwhileCase{"a record not yet copied rewritten", [](const TempDir& d) { Overwrite(d, 5, 9); },
                      {1, 3, 4, 9, 6}}),
    [](const auto& param) { return std::to_string(param.index); });

TEST(LiveBoard, AHalfAppendedRecordIsWaitedForUntilItIsWhole) {
  TempDir dir;
  WriteRecords(dir, 6);
  OtherProgram host;
  const std::string seventh = RecordBytes(7);
  bool started = false;
  int waits = 0;
  host.at_percent = [&](const std::string& percent) {
    if (percent == "50" && !started) {
      std::ofstream(dir / "RECORDS.DAT", std::ios::binary | std::ios::app) << seventh.substr(0, 1000);
      started = true;
    }
  };
  host.at_wait = [&] {
    if (started && ++waits == 2) std::ofstream(dir / "RECORDS.DAT", std::ios::binary | std::ios::app) << seventh.substr(1000);
  };
  Outcome outcome = Delete(dir, host, 6, 2);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), (std::vector<int>{1, 3, 4, 5, 6, 7}));
  EXPECT_EQ(outcome.list, Names({1, 3, 4, 5, 6, 7}));
}

TEST(LiveBoard, AFileThatKeepsChangingWithinTheCopyIsLeftAsItIs) {
  TempDir dir;
  WriteRecords(dir, 6);
  OtherProgram host;
  int n = 10;
  host.at_percent = [&](const std::string& percent) {
    if (percent == "50") Overwrite(dir, 1, n++);
  };
  Outcome outcome = Delete(dir, host, 6, 2);
  EXPECT_EQ(outcome.exit_code, 5);
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), (std::vector<int>{n - 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(outcome.count, 6) << "the list is changed only once the file is";
}

}  // namespace
}  // namespace varnek
