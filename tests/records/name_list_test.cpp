// RECORDS.DAT: the record layout, the name list loader and the record reader.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/form_record.h"
#include "records/record_fixture.h"
#include "support/case_names.h"

namespace varnek {
namespace {

using testing::FileBytes;
using testing::ListNames;
using testing::Names;
using testing::RecordBytes;
using testing::RecordName;
using testing::TempDir;
using testing::WriteRecords;

// A scripted console that notes every percentage the loading screen shows.
class PercentWatcher : public platform::ScriptedHost {
 public:
  void Changed(const platform::ScreenView& screen, platform::Keyboard& keyboard) override {
    Note(screen);
    ScriptedHost::Changed(screen, keyboard);
  }
  void Present(const platform::ScreenView& screen) override {
    Note(screen);
    ScriptedHost::Present(screen);
  }
  std::vector<std::string> shown;

 private:
  void Note(const platform::ScreenView& screen) {
    std::string number;
    for (int col = 42; col <= 44; ++col) number += static_cast<char>(screen.cells[(11 * 80 + col - 1) * 2]);
    if (number != "   " && (shown.empty() || shown.back() != number)) shown.push_back(number);
  }
};

TEST(FormRecord, LayoutOfTheRecord) {
  FormRecord r;
  const auto* base = reinterpret_cast<const std::uint8_t*>(&r);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&r.Answers[0][0]) - base, 26);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&r.Answers[1][0]) - base, 7706);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&r.Answers[2][0]) - base, 15386);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&r.Answers[2][29]) - base, 26 + 2 * 7680 + 29 * 256);
}

TEST(FormRecord, AFormIsCompletedByItsFirstAnswerOnly) {
  FormRecord r{};
  r.Answers[1][5] = "later answer";
  r.Answers[2][0] = "x";
  EXPECT_FALSE(FormCompleted(r, 1));
  EXPECT_FALSE(FormCompleted(r, 2));
  EXPECT_TRUE(FormCompleted(r, 3));
}

struct LoadCase {
  int records;
  std::vector<std::string> percentages;
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.records << " records"; }

class LoadPercentages : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadPercentages, ShownBeforeEachRecord) {
  TempDir dir;
  WriteRecords(dir, GetParam().records);
  PercentWatcher host;
  platform::RunOptions options;
  options.directory = dir.path().string();
  platform::Pc pc(host, options);
  NameList list;
  testing::ListKeeper keep(pc, list);
  EXPECT_EQ(pc.Run([&](platform::Pc& p) { LoadNameList(p, list); }), 0);
  EXPECT_EQ(host.shown, GetParam().percentages);
}

INSTANTIATE_TEST_SUITE_P(Records, LoadPercentages,
                         ::testing::Values(LoadCase{3, {" 33", " 67", "100"}},
                                           LoadCase{4, {" 25", " 50", " 75", "100"}},
                                           LoadCase{8, {" 13", " 25", " 38", " 50", " 63", " 75", " 88", "100"}},
                                           LoadCase{1, {"100"}}),
                         testing_support::NameOfRow());

TEST(LoadNameList, BuildsOneNodePerRecordInFileOrder) {
  for (const std::vector<int>& numbers : {std::vector<int>{7}, std::vector<int>{3, 1, 3, 300, 2}}) {
    TempDir dir;
    WriteRecords(dir, numbers);
    testing::Run run(dir);
    NameList list;
    testing::ListKeeper keep(run.pc, list);
    EXPECT_EQ(run([&](platform::Pc& pc) { LoadNameList(pc, list); }), 0);
    EXPECT_EQ(list.Count, static_cast<std::int32_t>(numbers.size()));
    EXPECT_EQ(ListNames(list), Names(numbers));
    std::vector<int> levels;
    for (const NameNode* n = list.Head; n != nullptr; n = n->Next) levels.push_back(n->Level);
    std::vector<int> expected;
    for (int n : numbers) expected.push_back(n % 256);
    EXPECT_EQ(levels, expected);

    EXPECT_EQ(run.Row(12), "                                 Loading 100%");
    EXPECT_EQ(run.Attr(34, 12), 0x07);
    EXPECT_EQ(run.Attr(42, 12), 0x0F);
    EXPECT_EQ(run.Attr(45, 12), 0x07);
  }
}

TEST(LoadNameList, AnEmptyFileGivesAnEmptyList) {
  TempDir dir;
  WriteRecords(dir, 0);
  testing::Run run(dir);
  NameList list;
  testing::ListKeeper keep(run.pc, list);
  list.Count = 99;
  EXPECT_EQ(run([&](platform::Pc& pc) {
    EXPECT_TRUE(RecordFileEmpty(pc));
    LoadNameList(pc, list);
  }), 0);
  EXPECT_EQ(list.Count, 0);
  EXPECT_EQ(list.Head, nullptr);
  EXPECT_EQ(run.Row(12), "                                 Loading    %");
}

struct TornCase {
  int records;
  std::size_t tail;
  std::string last_shown;  // columns 42-44 when the program stopped
};
void PrintTo(const TornCase& c, std::ostream* os) { *os << c.records << " records and " << c.tail << " bytes"; }

class TornTail : public ::testing::TestWithParam<TornCase> {};

TEST_P(TornTail, StopsWithRunTimeError100) {
  TempDir dir;
  WriteRecords(dir, GetParam().records, GetParam().tail);
  testing::Run run(dir);
  NameList list;
  testing::ListKeeper keep(run.pc, list);
  EXPECT_EQ(run([&](platform::Pc& pc) {
    EXPECT_FALSE(RecordFileEmpty(pc));
    LoadNameList(pc, list);
  }), 100);
  // The report follows at the cursor, behind what the loading line shows.
  EXPECT_EQ(run.Row(12).substr(33, 11), "Loading " + GetParam().last_shown);
  EXPECT_NE(run.Row(12).find("Runtime error 100 at ", 44), std::string::npos) << run.Row(12);
}

INSTANTIATE_TEST_SUITE_P(Files, TornTail,
                         ::testing::Values(TornCase{2, 100, "150"}, TornCase{1, 23065, "200"},
                                           TornCase{3, 1, "133"},
                                           // No whole record: nothing to divide by, nothing shown.
                                           TornCase{0, 26, "   "}, TornCase{0, 23065, "   "}),
                         testing_support::NameOfRow());

TEST(LoadNameList, RefusesMoreRecordsThanRecordNumbersReach) {
  TempDir dir;
  {
    std::ofstream out(dir / "RECORDS.DAT", std::ios::binary);
  }
  std::filesystem::resize_file(dir / "RECORDS.DAT", std::uintmax_t{32768} * kFormRecordSize);
  testing::Run run(dir);
  NameList list;
  testing::ListKeeper keep(run.pc, list);
  EXPECT_EQ(run([&](platform::Pc& pc) { LoadNameList(pc, list); }), 0);
  EXPECT_EQ(list.Head, nullptr);
  EXPECT_EQ(run.Row(1), "Too many records in RECORDS.DAT (more than 32767)!");
  EXPECT_EQ(run.pc.LoadedFont(), platform::RomFont8x16());
  EXPECT_TRUE(run.pc.View().cursor_visible);
}

TEST(LoadNameList, LoadsTheMostRecordsThatCanBeNumbered) {
  TempDir dir;
  {
    std::ofstream out(dir / "RECORDS.DAT", std::ios::binary);
    out << RecordBytes(1);
  }
  std::filesystem::resize_file(dir / "RECORDS.DAT", std::uintmax_t{32767} * kFormRecordSize);
  testing::Run run(dir);
  NameList list;
  testing::ListKeeper keep(run.pc, list);
  EXPECT_EQ(run([&](platform::Pc& pc) { LoadNameList(pc, list); }), 0);
  EXPECT_EQ(list.Count, 32767);
  EXPECT_EQ(std::string(list.Head->UserName, 25), RecordName(1));
  std::int32_t nodes = 0;
  const NameNode* last = nullptr;
  for (const NameNode* n = list.Head; n != nullptr; n = n->Next, ++nodes) last = n;
  EXPECT_EQ(nodes, 32767);
  EXPECT_EQ(std::string(last->UserName, 25), std::string(25, '\0'));
}

TEST(ReadFormRecord, ReadsTheRecordOfItsNumber) {
  TempDir dir;
  WriteRecords(dir, {5, 9, 2});
  testing::Run run(dir);
  EXPECT_EQ(run([&](platform::Pc& pc) {
    for (auto [number, id] : {std::pair{1, 5}, std::pair{2, 9}, std::pair{3, 2}}) {
      FormRecord r;
      ReadFormRecord(pc, static_cast<std::int16_t>(number), r);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r), sizeof r), RecordBytes(id)) << number;
    }
  }), 0);
  // The file is closed after each read: it can be replaced at once.
  EXPECT_TRUE(std::filesystem::remove(dir / "RECORDS.DAT"));
}

TEST(ReadFormRecord, ARecordBeyondTheEndStopsTheProgram) {
  TempDir dir;
  WriteRecords(dir, 2);
  testing::Run run(dir);
  EXPECT_EQ(run([&](platform::Pc& pc) {
    FormRecord r;
    ReadFormRecord(pc, 3, r);
  }), 100);
}

}  // namespace
}  // namespace varnek
