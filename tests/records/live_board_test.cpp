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
#include "support/case_names.h"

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
    testing_support::NameOfRow());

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

// Another program shortens or purges RECORDS.DAT while the list is shown:
// Alt-D and Enter find the marked record changed, and the list is made anew
// from the file instead of deleting or opening another caller, with the
// marker kept within the list on the page that holds it.
struct ChangedCase {
  const char* name;
  std::vector<int> file;     // RECORDS.DAT after the other program, from records 1-30
  std::uint8_t key;          // Alt-D (32) or Enter (13)
  int current_after;
  int page_top_after;
  std::vector<int> left;     // RECORDS.DAT at the end
};
void PrintTo(const ChangedCase& c, std::ostream* os) { *os << c.name; }

class ChangedUnderTheList : public ::testing::TestWithParam<ChangedCase> {};

TEST_P(ChangedUnderTheList, TheListIsMadeAnewAndNothingIsDeleted) {
  const ChangedCase& c = GetParam();
  TempDir dir;
  WriteRecords(dir, 30);
  platform::ScriptedKey key = c.key == 13 ? platform::keys::Enter() : platform::keys::Extended(c.key);
  testing::Run run(dir, {key, platform::keys::Esc()});
  NameList list;
  testing::ListKeeper keep(run.pc, list);
  BrowserState state;
  state.Current = state.Previous = 24;
  state.PageTop = 21;
  std::int16_t result = -1;
  std::string note;
  EXPECT_EQ(run([&](platform::Pc& pc) {
    list = testing::MakeList(pc, 30);
    WriteRecords(dir, c.file);  // another program, after the list was made
    result = BrowseList(pc, state, list);
  }), 0);
  EXPECT_EQ(result, 0) << "Esc ends the list; no record was opened";
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), c.left);
  EXPECT_EQ(ListNames(list), Names(c.left));
  EXPECT_EQ(list.Count, static_cast<std::int32_t>(c.left.size()));
  EXPECT_EQ(state.Current, c.current_after);
  EXPECT_EQ(state.PageTop, c.page_top_after);
}

std::vector<int> Purged() {
  std::vector<int> numbers = Range(1, 30);
  numbers.erase(numbers.begin() + 2);  // records 3 and 5 purged
  numbers.erase(numbers.begin() + 3);
  return numbers;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedUnderTheList,
    ::testing::Values(ChangedCase{"AltDOnAShortenedFile", Range(1, 22), 32, 22, 21, Range(1, 22)},
                      ChangedCase{"AltDOnAFileShortenedBelowThePage", Range(1, 12), 32, 12, 1, Range(1, 12)},
                      ChangedCase{"AltDOnAPurgedFile", Purged(), 32, 24, 21, Purged()},
                      ChangedCase{"EnterOnAShortenedFile", Range(1, 22), 13, 22, 21, Range(1, 22)},
                      ChangedCase{"EnterOnAPurgedFile", Purged(), 13, 24, 21, Purged()}),
    [](const auto& param) { return std::string(param.param.name); });

// Notes each text that row 15 shows from column 51 on.
class NoteWatcher : public platform::ScriptedHost {
 public:
  using ScriptedHost::ScriptedHost;
  void Present(const platform::ScreenView& screen) override {
    std::string text;
    for (int col = 51; col <= 80; ++col) text += static_cast<char>(screen.cells[(14 * 80 + col - 1) * 2]);
    text.erase(text.find_last_not_of(' ') + 1);
    if (shown.empty() || shown.back() != text) shown.push_back(text);
    ScriptedHost::Present(screen);
  }
  std::vector<std::string> shown;
};

TEST(LiveBoard, ANoteSaysThatTheListWasMadeAnewUntilTheNextKey) {
  TempDir dir;
  WriteRecords(dir, 30);
  NoteWatcher host({platform::keys::Extended(32), platform::keys::Extended(80, 500), platform::keys::Plain(27, 1000)});
  platform::Pc pc(host, testing::Run::Options(dir));
  NameList list;
  testing::ListKeeper keep(pc, list);
  BrowserState state;
  EXPECT_EQ(pc.Run([&](platform::Pc& p) {
    list = testing::MakeList(p, 30);
    WriteRecords(dir, Range(2, 30));  // record 1 went
    BrowseList(p, state, list);
  }), 0);
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), Range(2, 30)) << "CALLER 2 was not deleted in CALLER 1's place";
  EXPECT_EQ(host.shown, (std::vector<std::string>{"", "File changed, list reloaded", ""}));
  EXPECT_EQ(state.Current, 2);
}

// The questionnaire program writes each record in two parts: every part
// record is waited for on its own, at the load as at the deletion.
TEST(LiveBoard, RecordsAppendedInTwoPartsAreWaitedForOneByOne) {
  TempDir dir;
  WriteRecords(dir, 6);
  OtherProgram host;
  std::vector<std::string> parts;
  for (int n : {7, 8, 9}) {
    const std::string record = RecordBytes(n);
    parts.push_back(record.substr(0, 9000));
    parts.push_back(record.substr(9000));
  }
  std::size_t next = 0;
  auto append_next = [&] {
    if (next < parts.size()) std::ofstream(dir / "RECORDS.DAT", std::ios::binary | std::ios::app) << parts[next++];
  };
  host.at_percent = [&](const std::string& percent) {
    if (percent == "50" && next == 0) append_next();
  };
  int waits = 0;
  host.at_wait = [&] {
    if (next > 0 && ++waits % 2 == 0) {
      append_next();  // the part record completes...
      append_next();  // ...and the next one begins
    }
  };
  Outcome outcome = Delete(dir, host, 6, 2);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), (std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_GT(waits, 3) << "more waits in all than any one part record may take";
}

TEST(LiveBoard, ARecordCompletedWhileTheListLoadsIsListed) {
  TempDir dir;
  WriteRecords(dir, 5);
  const std::string sixth = RecordBytes(6);
  std::ofstream(dir / "RECORDS.DAT", std::ios::binary | std::ios::app) << sixth.substr(0, 1000);
  OtherProgram host;
  int waits = 0;
  host.at_wait = [&] {
    if (++waits == 2) std::ofstream(dir / "RECORDS.DAT", std::ios::binary | std::ios::app) << sixth.substr(1000);
  };
  platform::Pc pc(host, testing::Run::Options(dir));
  NameList list;
  testing::ListKeeper keep(pc, list);
  EXPECT_EQ(pc.Run([&](platform::Pc& p) { LoadNameList(p, list); }), 0);
  EXPECT_EQ(list.Count, 6);
  EXPECT_EQ(ListNames(list), Names(Range(1, 6)));
}

}  // namespace
}  // namespace varnek
