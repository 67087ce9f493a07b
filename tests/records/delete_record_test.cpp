// Deleting a record: the file loses exactly that record, the list its node.
#include "records/delete_record.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/record_fixture.h"
#include "support/case_names.h"

namespace varnek {
namespace {

using testing::FileBytes;
using testing::ListNames;
using testing::Names;
using testing::RecordsInFile;
using testing::TempDir;
using testing::WriteRecords;

struct DeleteCase {
  int count;
  int current;
  std::vector<int> left;  // records left, in file order
  int current_after;
};
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << "record " << c.current << " of " << c.count; }

class DeleteRecordTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteRecordTest, RemovesThatRecordFromFileAndList) {
  const DeleteCase& c = GetParam();
  TempDir dir;
  WriteRecords(dir, c.count);
  testing::Run run(dir);
  NameList list;
  testing::ListKeeper keep(run.pc, list);
  std::int16_t current = static_cast<std::int16_t>(c.current);
  std::vector<std::uint8_t> before;
  EXPECT_EQ(run([&](platform::Pc& pc) {
    list = testing::MakeList(pc, c.count);
    pc.GotoXY(50, 15);
    pc.Write(std::string(30, 'X'));
    before.assign(pc.View().cells, pc.View().cells + platform::kScreenBytes);
    DeleteRecord(pc, current, list);
  }), 0);

  EXPECT_EQ(current, c.current_after);
  EXPECT_EQ(list.Count, static_cast<std::int32_t>(c.left.size()));
  EXPECT_EQ(ListNames(list), Names(c.left));
  EXPECT_FALSE(std::filesystem::exists(dir / "$$TMP$$.VK"));
  if (c.left.empty()) {
    EXPECT_EQ(list.Head, nullptr);
    EXPECT_EQ(FileBytes(dir / "RECORDS.DAT"), "") << "an empty RECORDS.DAT is left";
  } else {
    EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), c.left);
  }
  // The message cells are blanked again; the rest of the screen is as it was.
  std::string expected_row = std::string(49, ' ') + std::string(8, 'X') + std::string(13, ' ') + std::string(9, 'X');
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(run.Row(row), row == 15 ? expected_row : platform::ScreenRow(before.data(), row)) << "row " << row;
  for (int col = 58; col <= 70; ++col) EXPECT_EQ(run.Attr(col, 15), 0x0C) << col;
}

INSTANTIATE_TEST_SUITE_P(Positions, DeleteRecordTest,
                         ::testing::Values(DeleteCase{3, 1, {2, 3}, 1}, DeleteCase{5, 3, {1, 2, 4, 5}, 3},
                                           DeleteCase{5, 5, {1, 2, 3, 4}, 4}, DeleteCase{1, 1, {}, 0},
                                           DeleteCase{2, 2, {1}, 1}, DeleteCase{21, 21, {1,  2,  3,  4,  5,  6,  7,
                                                                                        8,  9,  10, 11, 12, 13, 14,
                                                                                        15, 16, 17, 18, 19, 20},
                                                                        20}),
                         testing_support::NameOfRow());

// A scripted console that notes every percentage of the deletion's progress.
class ProgressWatcher : public platform::ScriptedHost {
 public:
  void Changed(const platform::ScreenView& screen, platform::Keyboard& keyboard) override {
    Note(screen);
    ScriptedHost::Changed(screen, keyboard);
  }
  std::vector<std::string> shown;

 private:
  void Note(const platform::ScreenView& screen) {
    std::string text;
    for (int col = 58; col <= 70; ++col) text += static_cast<char>(screen.cells[(14 * 80 + col - 1) * 2]);
    if (shown.empty() || shown.back() != text) shown.push_back(text);
  }
};

TEST(DeleteRecord, ShowsThePercentageBeforeEachRecordThenBlanksIt) {
  for (auto [count, expected] : {std::pair{4, std::vector<std::string>{"25", "50", "75", "100"}},
                                 std::pair{3, std::vector<std::string>{"33", "67", "100"}}}) {
    TempDir dir;
    WriteRecords(dir, count);
    ProgressWatcher host;
    platform::RunOptions options;
    options.directory = dir.path().string();
    platform::Pc pc(host, options);
    NameList list;
    testing::ListKeeper keep(pc, list);
    std::int16_t current = 2;
    EXPECT_EQ(pc.Run([&](platform::Pc& p) {
      list = testing::MakeList(p, count);
      DeleteRecord(p, current, list);
      EXPECT_EQ(p.TextAttr(), 0x0C);
    }), 0);
    std::vector<std::string> percentages;
    for (const std::string& text : host.shown) {
      if (text.rfind("Working:", 0) != 0) continue;
      std::string n = text.substr(9, 3);
      n.erase(0, n.find_first_not_of(' '));
      if (!n.empty()) percentages.push_back(n);
    }
    EXPECT_EQ(percentages, expected) << count << " records";
    EXPECT_EQ(host.shown.back(), std::string(13, ' '));
  }
}

TEST(DeleteRecord, ALeftoverTemporaryFileIsEmptiedFirst) {
  TempDir dir;
  WriteRecords(dir, 2);
  { std::ofstream(dir / "$$TMP$$.VK", std::ios::binary) << testing::RecordBytes(9) << testing::RecordBytes(8); }
  testing::Run run(dir);
  NameList list;
  testing::ListKeeper keep(run.pc, list);
  std::int16_t current = 1;
  EXPECT_EQ(run([&](platform::Pc& pc) {
    list = testing::MakeList(pc, 2);
    DeleteRecord(pc, current, list);
  }), 0);
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), (std::vector<int>{2}));
  EXPECT_EQ(list.Count, 1);
}

// A read-only copy that an earlier run left behind is removed all the same
// (a scratch file of the program's own), not a run-time error 5.
TEST(DeleteRecord, AReadOnlyLeftoverTemporaryFileIsReplaced) {
  TempDir dir;
  WriteRecords(dir, 2);
  { std::ofstream(dir / "$$TMP$$.VK", std::ios::binary) << testing::RecordBytes(9); }
  std::filesystem::permissions(dir / "$$TMP$$.VK", std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::group_read |
                                                       std::filesystem::perms::others_read);
  testing::Run run(dir);
  NameList list;
  testing::ListKeeper keep(run.pc, list);
  std::int16_t current = 1;
  EXPECT_EQ(run([&](platform::Pc& pc) {
    list = testing::MakeList(pc, 2);
    DeleteRecord(pc, current, list);
  }), 0);
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), (std::vector<int>{2}));
  EXPECT_FALSE(std::filesystem::exists(dir / "$$TMP$$.VK"));
}

TEST(DeleteRecord, ATornTailStopsBeforeRecordsDatIsTouched) {
  TempDir dir;
  WriteRecords(dir, 2, 500);
  const std::string before = FileBytes(dir / "RECORDS.DAT");
  testing::Run run(dir);
  NameList list;
  testing::ListKeeper keep(run.pc, list);
  std::int16_t current = 1;
  EXPECT_EQ(run([&](platform::Pc& pc) {
    list = testing::MakeList(pc, 2);
    DeleteRecord(pc, current, list);
  }), 100);
  EXPECT_EQ(FileBytes(dir / "RECORDS.DAT"), before);
  EXPECT_EQ(list.Count, 2);
  EXPECT_EQ(current, 1);
}

}  // namespace
}  // namespace varnek
