// Deleting a record in RECORDS.DAT itself: the records behind it move down,
// the file is shortened, and a start after a crash or a power loss at any
// write finishes the move with every record once.
#include "records/move_down.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo_board.h"
#include "main_loop/main_loop.h"
#include "platform/runtime/testing.h"
#include "records/delete_record.h"
#include "records/live_board_fixture.h"
#include "records/record_fixture.h"
#include "support/case_names.h"

namespace varnek {
namespace {

using testing::FileBytes;
using testing::Range;
using testing::RecordBytes;
using testing::RecordsInFile;
using testing::TempDir;
using testing::WriteRecords;

std::string HeadOf(int n) { return RecordBytes(n).substr(0, kRecordHeadSize); }

std::vector<int> Without(std::vector<int> numbers, int n) {
  numbers.erase(std::find(numbers.begin(), numbers.end(), n));
  return numbers;
}

struct MoveCase {
  int count;
  int skipped;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << "record " << c.skipped << " of " << c.count; }

class DeleteInPlaceTest : public ::testing::TestWithParam<MoveCase> {};

// Sizes around the pieces of 45 records the move goes by.
TEST_P(DeleteInPlaceTest, MovesTheRecordsBehindDownAndShortensTheFile) {
  const MoveCase& c = GetParam();
  TempDir dir;
  WriteRecords(dir, c.count);
  const auto permissions = std::filesystem::status(dir / "RECORDS.DAT").permissions();
  testing::Run run(dir);
  std::int32_t records = -1;
  std::vector<std::int32_t> shown;
  MovedDown moved = MovedDown::NotThere;
  EXPECT_EQ(run([&](platform::Pc& pc) {
    moved = DeleteInPlace(pc, c.skipped, HeadOf(c.skipped).data(), [&](std::int32_t i) { shown.push_back(i); },
                          records);
  }), 0);
  EXPECT_EQ(moved, MovedDown::Deleted);
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), Without(Range(1, c.count), c.skipped));
  EXPECT_EQ(records, c.count - 1);
  EXPECT_EQ(shown, Range(c.skipped, c.count)) << "each record is shown before it is read";
  EXPECT_FALSE(std::filesystem::exists(dir / "VARNEK.JNL"));
  EXPECT_EQ(std::filesystem::status(dir / "RECORDS.DAT").permissions(), permissions);
}

INSTANTIATE_TEST_SUITE_P(Positions, DeleteInPlaceTest,
                         ::testing::Values(MoveCase{1, 1}, MoveCase{3, 1}, MoveCase{5, 3}, MoveCase{5, 5},
                                           MoveCase{46, 1}, MoveCase{47, 1}, MoveCase{100, 2}, MoveCase{100, 99}),
                         testing_support::NameOfRow());

TEST(DeleteInPlace, LeavesTheFileAloneWhenTheRecordNoLongerHoldsTheListedCaller) {
  TempDir dir;
  WriteRecords(dir, {1, 2, 4, 5});  // record 3 went: record 3 is now CALLER 4
  const std::string before = FileBytes(dir / "RECORDS.DAT");
  testing::Run run(dir);
  std::int32_t records = -1;
  for (int position : {3, 5}) {
    MovedDown moved = MovedDown::Deleted;
    EXPECT_EQ(run([&](platform::Pc& pc) {
      moved = DeleteInPlace(pc, position, HeadOf(3).data(), nullptr, records);
    }), 0);
    EXPECT_EQ(moved, MovedDown::NotThere) << position;
  }
  EXPECT_EQ(FileBytes(dir / "RECORDS.DAT"), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "VARNEK.JNL"));
}

TEST(DeleteInPlace, ATornFileStopsBeforeAnythingMoves) {
  TempDir dir;
  WriteRecords(dir, 3, 700);
  const std::string before = FileBytes(dir / "RECORDS.DAT");
  testing::Run run(dir);
  std::int32_t records = 0;
  EXPECT_EQ(run([&](platform::Pc& pc) { DeleteInPlace(pc, 1, HeadOf(1).data(), nullptr, records); }), 100);
  EXPECT_EQ(FileBytes(dir / "RECORDS.DAT"), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "VARNEK.JNL"));
}

// Records another program appends while the records move, whole or in two
// parts, move too.
TEST(DeleteInPlace, RecordsAppendedMeanwhileMoveToo) {
  TempDir dir;
  WriteRecords(dir, 100);
  testing::OtherProgram host;
  const std::string parted = RecordBytes(102);
  int waits = 0;
  bool appended = false;
  host.at_percent = [&](const std::string& percent) {
    if (percent != "50" || appended) return;
    testing::Append(dir, {101});
    std::ofstream(dir / "RECORDS.DAT", std::ios::binary | std::ios::app) << parted.substr(0, 5000);
    appended = true;
  };
  host.at_wait = [&] {
    if (appended && ++waits == 2) std::ofstream(dir / "RECORDS.DAT", std::ios::binary | std::ios::app) << parted.substr(5000);
  };
  platform::Pc pc(host, testing::Run::Options(dir));
  std::int32_t records = 0;
  NameList list;
  testing::ListKeeper keep(pc, list);
  std::int16_t current = 10;
  EXPECT_EQ(pc.Run([&](platform::Pc& p) {
    list = testing::MakeList(p, 100);
    // The deletion's own percentage drives the other program.
    DeleteInPlace(p, current, HeadOf(10).data(), [&](std::int32_t i) {
      p.GotoXY(67, 15);
      p.Write(p.Percent(i, 100), 3);
    }, records);
  }), 0);
  std::vector<int> expected = Without(Range(1, 102), 10);
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), expected);
  EXPECT_EQ(records, 101);
}

// The power fails at each write of the deletion in turn (everything not yet
// flushed is lost); the next start finishes the deletion, or, when the
// power failed before anything moved, finds the file as it was.
TEST(DeleteInPlace, APowerLossAtAnyWriteIsFinishedByTheNextStart) {
  constexpr int kCount = 100;
  constexpr int kSkipped = 3;
  const std::vector<int> all = Range(1, kCount);
  const std::vector<int> deleted = Without(all, kSkipped);
  int finished_runs = 0;
  for (int writes = 0;; ++writes) {
    TempDir dir;
    WriteRecords(dir, kCount);
    testing::Run cut(dir);
    platform::ArmPowerLoss(cut.pc, writes);
    std::int32_t records = 0;
    const int code = cut([&](platform::Pc& pc) { DeleteInPlace(pc, kSkipped, HeadOf(kSkipped).data(), nullptr, records); });
    if (code == 0) {
      EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), deleted);
      EXPECT_GT(writes, 5) << "the deletion writes piece after piece";
      break;
    }
    EXPECT_EQ(code, 21) << "drive not ready after the power loss at write " << writes;
    testing::Run next(dir);
    bool finished = false;
    EXPECT_EQ(next([&](platform::Pc& pc) { finished = FinishCutDeletion(pc); }), 0);
    const std::vector<int> left = RecordsInFile(dir / "RECORDS.DAT");
    if (finished) {
      ++finished_runs;
      EXPECT_EQ(left, deleted) << "power lost at write " << writes;
      EXPECT_NE(next.Row(1).find("Finishing the deletion of record 3 (CALLER 3)"), std::string::npos);
      EXPECT_EQ(next.pc.Warnings(), std::vector<std::string>{
                                        "the deletion of record 3 (CALLER 3) was cut off by a crash, and this start "
                                        "finished it"});
    } else {
      EXPECT_EQ(left, all) << "power lost at write " << writes << ", before anything moved";
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "VARNEK.JNL")) << writes;
  }
  EXPECT_GT(finished_runs, 3);
}

// The whole program started after a power loss in the middle of a
// deletion: it finishes the deletion before it lists the records.
TEST(DeleteInPlace, TheProgramFinishesACutDeletionBeforeItListsTheRecords) {
  TempDir dir;
  demo::MakeDemoBoard(dir.path().string());
  const std::string before = FileBytes(dir / "RECORDS.DAT");
  {
    testing::Run cut(dir);
    platform::ArmPowerLoss(cut.pc, 2);  // the journal's header and first piece are on the disk
    std::int32_t records = 0;
    EXPECT_EQ(cut([&](platform::Pc& pc) { DeleteInPlace(pc, 1, before.data(), nullptr, records); }), 21);
  }
  ASSERT_TRUE(std::filesystem::exists(dir / "VARNEK.JNL"));
  EXPECT_EQ(FileBytes(dir / "RECORDS.DAT"), before) << "the piece never reached RECORDS.DAT";
  testing::Run start(dir, {platform::keys::Esc()});
  EXPECT_EQ(start([](platform::Pc& pc) { RunVarnek(pc); }), 0);
  EXPECT_EQ(FileBytes(dir / "RECORDS.DAT"), before.substr(kFormRecordSize));
  EXPECT_FALSE(std::filesystem::exists(dir / "VARNEK.JNL"));
}

}  // namespace
}  // namespace varnek
