// The trash of deleted records: every deletion keeps its record in
// VARNEK.DEL, `varnek trash` lists what is kept, `varnek undelete` puts a
// record back at the end of RECORDS.DAT, and a crash at any moment leaves
// each record in one of the two files, offered once at most.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/testing.h"
#include "records/delete_record.h"
#include "records/live_board_fixture.h"
#include "records/move_down.h"
#include "records/record_fixture.h"
#include "records/trash.h"
#include "trash/trash_command.h"

namespace varnek {
namespace {

using testing::Append;
using testing::FileBytes;
using testing::Range;
using testing::RecordBytes;
using testing::RecordsInFile;
using testing::TempDir;
using testing::WriteRecords;

struct CommandRun {
  int exit_code = -1;
  std::string out, err;
};

// `varnek trash ARGS` or `varnek undelete ARGS` in dir, its standard output
// and error caught in files.
CommandRun Command(const TempDir& dir, TrashCommand command, std::vector<std::string> args) {
  TempDir streams;
  const int out = ::open((streams / "out").string().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open((streams / "err").string().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  platform::ScriptedHost host;
  platform::RunOptions options = testing::Run::Options(dir);
  options.standard_handles = std::array<int, 3>{-1, out, err};
  std::vector<std::string_view> views(args.begin(), args.end());
  CommandRun run;
  run.exit_code = RunTrashCommand(host, options, command, views);
  ::close(out);
  ::close(err);
  run.out = FileBytes(streams / "out");
  run.err = FileBytes(streams / "err");
  return run;
}

CommandRun Trash(const TempDir& dir, std::vector<std::string> args = {}) {
  return Command(dir, TrashCommand::List, std::move(args));
}
CommandRun Undelete(const TempDir& dir, std::uint32_t number) {
  return Command(dir, TrashCommand::Undelete, {std::to_string(number)});
}

// Deletes record `current` of the first `listed` records with Alt-D's own
// deletion; the exit code.
int DeleteOne(const TempDir& dir, int listed, std::int16_t current) {
  testing::OtherProgram host;
  return testing::Delete(dir, host, listed, current).exit_code;
}

// The numbers that `varnek trash` lists, in its order.
std::vector<std::uint32_t> Listed(const CommandRun& run) {
  std::vector<std::uint32_t> numbers;
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) numbers.push_back(static_cast<std::uint32_t>(std::stoul(line)));
  return numbers;
}

TEST(Trash, ADeletedRecordIsListedAndPutBackByteForByteAtTheEnd) {
  TempDir dir;
  WriteRecords(dir, 5);
  ASSERT_EQ(DeleteOne(dir, 5, 3), 0);
  Append(dir, {6});  // another program appends meanwhile
  const CommandRun listed = Trash(dir);
  EXPECT_EQ(listed.exit_code, 0);
  EXPECT_TRUE(std::regex_match(listed.out, std::regex("NUMBER  NAME                       RECORD  DELETED\n"
                                                       "     1  CALLER 3                        3  "
                                                       "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n")))
      << listed.out;
  const CommandRun back = Undelete(dir, 1);
  EXPECT_EQ(back.exit_code, 0) << back.err;
  EXPECT_EQ(back.out, "Record 3 (CALLER 3) is back in RECORDS.DAT as record 6.\n");
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), (std::vector<int>{1, 2, 4, 5, 6, 3}));
  EXPECT_EQ(Trash(dir).out, "The trash of " + dir.path().string() + " is empty.\n");
  const CommandRun again = Undelete(dir, 1);
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(again.err, "varnek undelete: the trash of " + dir.path().string() +
                           " keeps no record numbered 1 (varnek trash lists them)\n");
}

TEST(Trash, NumbersAreNeverUsedAgainAndTheNewestComeFirst) {
  TempDir dir;
  WriteRecords(dir, 5);
  ASSERT_EQ(DeleteOne(dir, 5, 1), 0);
  ASSERT_EQ(Undelete(dir, 1).exit_code, 0);
  WriteRecords(dir, 5);  // records 1-5 again, as the deletions' lists show them
  ASSERT_EQ(DeleteOne(dir, 5, 1), 0);
  WriteRecords(dir, 5);
  ASSERT_EQ(DeleteOne(dir, 5, 4), 0);
  EXPECT_EQ(Listed(Trash(dir)), (std::vector<std::uint32_t>{3, 2}));
}

TEST(Trash, EmptyingRemovesEveryRecordForGood) {
  TempDir dir;
  WriteRecords(dir, 4);
  ASSERT_EQ(DeleteOne(dir, 4, 1), 0);
  WriteRecords(dir, 3);
  ASSERT_EQ(DeleteOne(dir, 3, 1), 0);
  const CommandRun emptied = Trash(dir, {"--empty"});
  EXPECT_EQ(emptied.exit_code, 0);
  EXPECT_EQ(emptied.out, "2 deleted records removed from the trash for good.\n");
  EXPECT_EQ(std::filesystem::file_size(dir / "VARNEK.DEL"), 512u) << "only the header is left";
  WriteRecords(dir, 2);
  ASSERT_EQ(DeleteOne(dir, 2, 1), 0);
  EXPECT_EQ(Listed(Trash(dir)), std::vector<std::uint32_t>{3});
}

// Refusals of undelete, each leaving RECORDS.DAT and the trash as they were.
struct RefusalCase {
  const char* name;
  std::function<void(const TempDir&)> spoil;  // after record 2 of 1-4 was deleted
  std::string message;                        // after "varnek undelete: "
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class UndeleteRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(UndeleteRefused, LeavesBothFilesAsTheyWere) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  WriteRecords(dir, 4);
  ASSERT_EQ(DeleteOne(dir, 4, 2), 0);
  c.spoil(dir);
  const auto size = std::filesystem::file_size(dir / "RECORDS.DAT");
  const auto written = std::filesystem::last_write_time(dir / "RECORDS.DAT");
  const CommandRun run = Undelete(dir, 1);
  EXPECT_EQ(run.exit_code, 1);
  std::string message = c.message;
  message = std::regex_replace(message, std::regex("<dir>"), dir.path().string());
  EXPECT_EQ(run.err, "varnek undelete: " + message + "\n");
  EXPECT_EQ(std::filesystem::file_size(dir / "RECORDS.DAT"), size);
  EXPECT_EQ(std::filesystem::last_write_time(dir / "RECORDS.DAT"), written);
  std::filesystem::remove(dir / "VARNEK.JNL");  // the trash is listed only once none is there
  EXPECT_EQ(Listed(Trash(dir)), std::vector<std::uint32_t>{1});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UndeleteRefused,
    ::testing::Values(
        RefusalCase{"ItsBytesAreStillThere", [](const TempDir& d) { Append(d, {2}); },
                    "record 1 of the trash (CALLER 2) is still in RECORDS.DAT, as record 4"},
        RefusalCase{"TheFileIsFull",
                    [](const TempDir& d) {
                      std::filesystem::resize_file(d / "RECORDS.DAT", std::uintmax_t{32767} * kFormRecordSize);
                    },
                    "RECORDS.DAT holds 32767 records, as many as Varnek can number"},
        RefusalCase{"ATornFile",
                    [](const TempDir& d) { std::ofstream(d / "RECORDS.DAT", std::ios::app) << "torn"; },
                    "RECORDS.DAT ends in a part record: another program may be writing it; try again"},
        RefusalCase{"ACutDeletion", [](const TempDir& d) { std::ofstream(d / "VARNEK.JNL") << "journal"; },
                    "RECORDS.DAT in <dir> is in the middle of a deletion (VARNEK.JNL is there); start varnek "
                    "there to finish it first"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Trash, NeitherCommandRunsWhileVarnekRunsInTheDirectory) {
  TempDir dir;
  WriteRecords(dir, 3);
  ASSERT_EQ(DeleteOne(dir, 3, 1), 0);
  testing::Run varnek(dir);
  EXPECT_EQ(varnek([&](platform::Pc& pc) {
    ASSERT_EQ(pc.ClaimDirectory("RECORDS.DAT"), platform::DirectoryClaim::Claimed);
    for (const CommandRun& run : {Trash(dir), Undelete(dir, 1)}) {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_NE(run.err.find("Varnek is running in " + dir.path().string() + "; try again once it has ended"),
                std::string::npos)
          << run.err;
    }
  }), 0);
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), (std::vector<int>{2, 3}));
  EXPECT_EQ(Listed(Trash(dir)), std::vector<std::uint32_t>{1});
}

TEST(Trash, ARecordsDatThatIsGoneIsMadeAgain) {
  TempDir dir;
  WriteRecords(dir, 1);
  ASSERT_EQ(DeleteOne(dir, 1, 1), 0);
  std::filesystem::remove(dir / "RECORDS.DAT");
  const CommandRun back = Undelete(dir, 1);
  EXPECT_EQ(back.exit_code, 0) << back.err;
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), std::vector<int>{1});
}

TEST(Trash, ARefusedDeletionKeepsNothing) {
  TempDir dir;
  WriteRecords(dir, 3);
  testing::OtherProgram host;
  platform::Pc pc(host, testing::Run::Options(dir));
  NameList list;
  testing::ListKeeper keep(pc, list);
  std::int16_t current = 2;
  EXPECT_EQ(pc.Run([&](platform::Pc& p) {
    list = testing::MakeList(p, 3);
    WriteRecords(dir, {1, 3});  // record 2 went meanwhile
    EXPECT_FALSE(DeleteRecord(p, current, list));
  }), 0);
  EXPECT_EQ(Trash(dir).out, "The trash of " + dir.path().string() + " is empty.\n");
}

// Only the newest records are offered; the file does not grow for ever.
TEST(Trash, OnlyTheLastThousandRecordsAreKept) {
  TempDir dir;
  WriteRecords(dir, 1);
  testing::Run run(dir);
  const FormRecord* record = nullptr;
  const std::string bytes = RecordBytes(1);
  record = reinterpret_cast<const FormRecord*>(bytes.data());
  EXPECT_EQ(run([&](platform::Pc& pc) {
    for (int n = 1; n <= kMostKept + 150; ++n) KeepInTrash(pc, PutInTrash(pc, 1, *record, {}));
  }), 0);
  const std::vector<std::uint32_t> listed = Listed(Trash(dir));
  ASSERT_EQ(listed.size(), static_cast<std::size_t>(kMostKept));
  EXPECT_EQ(listed.front(), static_cast<std::uint32_t>(kMostKept + 150));
  EXPECT_EQ(listed.back(), 151u);
  EXPECT_LT(std::filesystem::file_size(dir / "VARNEK.DEL"), std::uintmax_t{1101} * (512 + kFormRecordSize) + 512);
}

// A crash between the trash and the deletion: the record is in one of the
// two files, and offered only where the deletion was made.
TEST(Trash, ACrashBetweenTheTrashAndTheDeletionLosesNothingAndOffersNothingTwice) {
  const std::string second = RecordBytes(2);
  for (bool deletion_made : {false, true}) {
    TempDir dir;
    WriteRecords(dir, 3);
    testing::Run cut(dir);
    EXPECT_EQ(cut([&](platform::Pc& pc) {
      PutInTrash(pc, 2, *reinterpret_cast<const FormRecord*>(second.data()), {});
      if (deletion_made) WriteRecords(dir, {1, 3});
    }), 0);  // and no KeepInTrash: the run ended there
    const CommandRun listed = Trash(dir);
    EXPECT_EQ(Listed(listed).size(), deletion_made ? 1u : 0u) << deletion_made;
    const std::vector<int> expected = deletion_made ? std::vector<int>{1, 3} : Range(1, 3);
    EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), expected);
  }
}

// A power loss at each write of a deletion (the trash's writes among them):
// after the next start, the record is in RECORDS.DAT or offered in the
// trash, never both, never neither.
TEST(Trash, APowerLossAtAnyWriteOfADeletionLeavesTheRecordInOneFile) {
  for (int writes = 0;; ++writes) {
    TempDir dir;
    WriteRecords(dir, 4);
    int code = 0;
    {
      testing::OtherProgram host;
      platform::Pc pc(host, testing::Run::Options(dir));
      platform::ArmPowerLoss(pc, writes);
      NameList list;
      testing::ListKeeper keep(pc, list);
      std::int16_t current = 2;
      code = pc.Run([&](platform::Pc& p) {
        list = testing::MakeList(p, 4);
        DeleteRecord(p, current, list);
      });
    }
    testing::Run next(dir);
    EXPECT_EQ(next([](platform::Pc& pc) {
      FinishCutDeletion(pc);
      SettleTrash(pc);
    }), 0);
    const std::vector<int> left = RecordsInFile(dir / "RECORDS.DAT");
    const std::size_t offered = Listed(Trash(dir)).size();
    const bool in_file = std::find(left.begin(), left.end(), 2) != left.end();
    EXPECT_NE(in_file, offered == 1) << "power lost at write " << writes;
    EXPECT_LE(offered, 1u);
    EXPECT_EQ(left.size(), in_file ? 4u : 3u) << writes;
    if (code == 0) break;
  }
}

}  // namespace
}  // namespace varnek
