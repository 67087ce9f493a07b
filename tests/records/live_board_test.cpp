// Deleting records beside other programs that append to RECORDS.DAT, write
// into it or hold it open while the SysOp works.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/browser.h"
#include "records/delete_record.h"
#include "records/record_fixture.h"

namespace varnek {
namespace {

using testing::FileBytes;
using testing::ListNames;
using testing::Names;
using testing::RecordBytes;
using testing::RecordsInFile;
using testing::TempDir;
using testing::WriteRecords;

std::vector<int> Range(int from, int to) {
  std::vector<int> numbers;
  for (int n = from; n <= to; ++n) numbers.push_back(n);
  return numbers;
}

void Append(const TempDir& dir, const std::vector<int>& numbers) {
  std::ofstream out(dir / "RECORDS.DAT", std::ios::binary | std::ios::app);
  for (int n : numbers) out << RecordBytes(n);
}

// Another program at work while a deletion runs: `act` is called with each
// percentage the deletion shows, and with each wait it makes.
class OtherProgram : public platform::ScriptedHost {
 public:
  using ScriptedHost::ScriptedHost;
  std::function<void(const std::string& percent)> at_percent;
  std::function<void()> at_wait;
  bool real_time = false;  // waits take their time, for a race with a real process

  void Changed(const platform::ScreenView& screen, platform::Keyboard& keyboard) override {
    std::string percent;
    for (int col = 67; col <= 69; ++col) percent += static_cast<char>(screen.cells[(14 * 80 + col - 1) * 2]);
    percent.erase(0, percent.find_first_not_of(' '));
    if (at_percent && percent != last_) at_percent(percent);
    last_ = percent;
    ScriptedHost::Changed(screen, keyboard);
  }
  void Sleep(std::uint32_t ms, platform::Keyboard& keyboard) override {
    if (at_wait) at_wait();
    if (real_time) ::usleep(ms * 1000);
    ScriptedHost::Sleep(ms, keyboard);
  }

 private:
  std::string last_;
};

struct Outcome {
  int exit_code;
  std::vector<std::string> list;
  std::int32_t count;
};

Outcome Delete(const TempDir& dir, OtherProgram& host, int listed, std::int16_t current) {
  platform::RunOptions options;
  options.directory = dir.path().string();
  options.environment = std::map<std::string, std::string>{};
  platform::Pc pc(host, options);
  NameList list;
  testing::ListKeeper keep(pc, list);
  Outcome outcome{};
  outcome.exit_code = pc.Run([&](platform::Pc& p) {
    list = testing::MakeList(p, listed);
    DeleteRecord(p, current, list);
  });
  outcome.list = ListNames(list);
  outcome.count = list.Count;
  return outcome;
}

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

// A holder of RECORDS.DAT: its writes would go into a file without a name
// if the copy took the name meanwhile.
struct HeldCase {
  int closes_after_waits;  // 0: never
  int exit_code;
};
void PrintTo(const HeldCase& c, std::ostream* os) {
  *os << (c.closes_after_waits ? "closed after " + std::to_string(c.closes_after_waits) + " waits" : "never closed");
}

class HeldOpen : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldOpen, TheDeletionWaitsForTheHolderOrLeavesTheFileAsItWas) {
  TempDir dir;
  WriteRecords(dir, 4);
  int holder = ::open((dir / "RECORDS.DAT").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  const std::string before = FileBytes(dir / "RECORDS.DAT");
  OtherProgram host;
  int waits = 0;
  host.at_wait = [&] {
    if (++waits == GetParam().closes_after_waits) {
      const std::string fifth = RecordBytes(5);
      EXPECT_EQ(::pwrite(holder, fifth.data(), fifth.size(), 4 * kFormRecordSize), static_cast<ssize_t>(fifth.size()));
      ::close(holder);
      holder = -1;
    }
  };
  Outcome outcome = Delete(dir, host, 4, 1);
  if (holder >= 0) ::close(holder);
  EXPECT_EQ(outcome.exit_code, GetParam().exit_code);
  if (GetParam().exit_code == 0) {
    EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(outcome.list, Names({2, 3, 4, 5}));
  } else {
    EXPECT_EQ(FileBytes(dir / "RECORDS.DAT"), before);
    EXPECT_EQ(RecordsInFile(dir / "$$TMP$$.VK"), (std::vector<int>{2, 3, 4})) << "the complete copy is left";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldOpen, ::testing::Values(HeldCase{3, 0}, HeldCase{0, 5}));

// Only a file's owner (or root) may take a lease on it. Run as a user that
// does not own RECORDS.DAT, the deletion finds the holder among the open
// files of the processes instead.
TEST(LiveBoard, WithoutALeaseAHolderIsFoundAmongTheOpenFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  TempDir dir;
  WriteRecords(dir, 4);
  ::chmod(dir.path().c_str(), 0777);
  ::chmod((dir / "RECORDS.DAT").c_str(), 0666);
  const std::string before = FileBytes(dir / "RECORDS.DAT");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(4321) != 0 || ::setuid(4321) != 0) ::_exit(90);
    const int holder = ::open((dir / "RECORDS.DAT").c_str(), O_RDWR);
    if (holder < 0) ::_exit(91);
    OtherProgram host;
    ::_exit(Delete(dir, host, 4, 1).exit_code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5) << "refused as for a held file";
  EXPECT_EQ(FileBytes(dir / "RECORDS.DAT"), before);
}

// A real second process appending fifty records a second while a
// long deletion runs: every record it appended is in the file once, in order.
TEST(LiveBoard, ARecordAppendedByAnotherProcessDuringALongDeletionIsKept) {
  TempDir dir;
  WriteRecords(dir, 1000);
  int ready[2], stop[2], count[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(stop), 0);
  ASSERT_EQ(::pipe(count), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
    char go = 1;
    int n = 1000;
    [[maybe_unused]] ssize_t w = ::write(ready[1], &go, 1);
    while (::read(stop[0], &go, 1) != 1) {
      const std::string record = RecordBytes(n);
      int fd = ::open((dir / "RECORDS.DAT").c_str(), O_WRONLY | O_APPEND);
      if (fd >= 0) {
        if (::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size())) ++n;
        ::close(fd);
      }
      ::usleep(20000);
    }
    w = ::write(count[1], &n, sizeof n);
    ::_exit(0);
  }
  char go;
  ASSERT_EQ(::read(ready[0], &go, 1), 1);
  OtherProgram host;
  host.real_time = true;
  Outcome outcome = Delete(dir, host, 1000, 150);
  ASSERT_EQ(::write(stop[1], &go, 1), 1);
  int last = 0;
  ASSERT_EQ(::read(count[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
  ::waitpid(child, nullptr, 0);
  for (int fd : {ready[0], ready[1], stop[0], stop[1], count[0], count[1]}) ::close(fd);

  EXPECT_EQ(outcome.exit_code, 0);
  std::vector<int> expected = Range(1, 149);
  for (int n = 151; n <= 1000; ++n) expected.push_back(n);
  for (int n = 1000; n < last; ++n) expected.push_back(n);
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), expected);
  EXPECT_GT(last, 1000) << "the other process appended while the deletion ran";
  // The list stands for the copy, which holds every record appended up to
  // its replacement; later ones are in the file, to be listed next time.
  ASSERT_EQ(outcome.list.size(), static_cast<std::size_t>(outcome.count));
  ASSERT_LE(outcome.list.size(), expected.size());
  expected.resize(outcome.list.size());
  EXPECT_EQ(outcome.list, Names(expected));
}

}  // namespace
}  // namespace varnek
