// The words after a stop, from run ends the whole program reaches only on
// another machine (a disk really full, a shortened file, a heap run out):
// each is said of its file, with the system's own words where it gave any.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/messages.h"

namespace {

using platform::FileFailure;
using platform::FileKind;
using platform::FileOperation;
using platform::RunEnd;

RunEnd Stopped(std::uint16_t error, std::optional<FileFailure> cause) {
  RunEnd end;
  end.kind = RunEnd::Kind::RunError;
  end.exit_code = error & 0xFF;
  end.error = error;
  end.segment = 0x586B;
  end.offset = 0x0053;
  end.cause = std::move(cause);
  return end;
}

FileFailure On(FileOperation op, std::uint16_t error, std::string reason = "") {
  FileFailure f;
  f.operation = op;
  f.dos_name = "PCB\\USERS";
  f.host_path = "/srv/board/PCB/USERS";
  f.kind = FileKind::Regular;
  f.error = error;
  f.reason = std::move(reason);
  return f;
}

struct LinesCase {
  const char* name;
  RunEnd end;
  std::vector<std::string> lines;
};
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class Lines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(Lines, SayTheStopOfItsFile) { EXPECT_EQ(varnek::StopLines(GetParam().end), GetParam().lines); }

FileFailure ShortRead(std::int64_t at, std::int64_t wanted, std::int64_t done) {
  FileFailure f = On(FileOperation::Read, 100);
  f.dos_name = "RECORDS.DAT";
  f.host_path = "/srv/board/RECORDS.DAT";
  f.at = at;
  f.wanted = wanted;
  f.done = done;
  f.record_size = 23066;
  return f;
}

FileFailure TooLong() {
  FileFailure f = On(FileOperation::Open, 3);
  f.dos_name = std::string(79, 'A');
  f.host_path.clear();
  f.kind = FileKind::Missing;
  f.name_too_long = true;
  return f;
}

FileFailure ReadRefused() {
  FileFailure f = On(FileOperation::Open, 5, "Permission denied");
  f.access = 0;
  return f;
}

const std::string kWhere = "varnek: `varnek --where 586B:0053` names the place in Varnek's source";

INSTANTIATE_TEST_SUITE_P(
    Cases, Lines,
    ::testing::Values(
        LinesCase{"ADiskReallyFull", Stopped(101, On(FileOperation::Write, 101, "No space left on device")),
                  {"varnek: run-time error 101 at 586B:0053: the disk that holds PCB\\USERS (/srv/board/PCB/USERS) "
                   "is full (No space left on device)",
                   "varnek: make room on that disk, then start Varnek again"}},
        LinesCase{"AGatheredWriteMeetingAFullDiskAtItsClose",
                  Stopped(101, On(FileOperation::Close, 39, "Disk quota exceeded")),
                  {"varnek: run-time error 101 at 586B:0053: the disk that holds PCB\\USERS (/srv/board/PCB/USERS) "
                   "is full (Disk quota exceeded)",
                   "varnek: make room on that disk, then start Varnek again"}},
        LinesCase{"AFileShortenedUnderTheReader", Stopped(100, ShortRead(3 * 23066, 26, 0)),
                  {"varnek: run-time error 100 at 586B:0053: RECORDS.DAT (/srv/board/RECORDS.DAT) ends before the "
                   "place Varnek read (byte 69198): another program may have shortened it",
                   "varnek: start Varnek again"}},
        LinesCase{"APartRecordOfAnotherFile",
                  Stopped(100,
                          [] {
                            FileFailure f = ShortRead(400 * 7, 400, 150);
                            f.dos_name = "PCB\\USERS";
                            f.host_path = "/srv/board/PCB/USERS";
                            f.record_size = 400;
                            return f;
                          }()),
                  {"varnek: run-time error 100 at 586B:0053: PCB\\USERS (/srv/board/PCB/USERS) ends in a partial "
                   "record (150 of 400 bytes) after record 7: another program may still be writing it",
                   "varnek: start Varnek again once the record is whole"}},
        LinesCase{"ANameTooLongForDos", Stopped(3, TooLong()),
                  {"varnek: run-time error 003 at 586B:0053: " + std::string(79, 'A') +
                       " is longer than the 79 characters of a DOS name",
                   "varnek: name it by a shorter path"}},
        LinesCase{"AFileThatMayNotBeRead", Stopped(5, ReadRefused()),
                  {"varnek: run-time error 005 at 586B:0053: PCB\\USERS (/srv/board/PCB/USERS) cannot be opened for "
                   "reading (Permission denied)",
                   "varnek: give this user read access to it"}},
        LinesCase{"AFileHeldBySomeoneWhoSharesNothing", Stopped(32, On(FileOperation::Open, 32)),
                  {"varnek: run-time error 032 at 586B:0053: PCB\\USERS (/srv/board/PCB/USERS) is held open by "
                   "another program that shares it with nobody",
                   "varnek: try again once that program has closed it"}},
        LinesCase{"ADiskThatFailsAtRead", Stopped(31, On(FileOperation::Read, 31, "Input/output error")),
                  {"varnek: run-time error 031 at 586B:0053: PCB\\USERS (/srv/board/PCB/USERS) cannot be used "
                   "(Input/output error, DOS error 31)",
                   kWhere}},
        // A name may hold any bytes: none of them acts on the terminal.
        LinesCase{"ANameWithControlCodesAndBytesNoUtf8",
                  Stopped(2,
                          [] {
                            FileFailure f = On(FileOperation::Open, 2);
                            f.dos_name = "PCB\\\x1B[2JUSERS\r\nvarnek: \x82\x9B";
                            f.host_path = "/srv/caf\xC3\xA9/\xC2\x9B";
                            f.kind = FileKind::Missing;
                            return f;
                          }()),
                  {"varnek: run-time error 002 at 586B:0053: PCB\\\\x1B[2JUSERS\\x0D\\x0Avarnek: \\x82\\x9B "
                   "(/srv/caf\xC3\xA9/\\xC2\\x9B) was not found",
                   "varnek: check the path, then start Varnek again"}},
        LinesCase{"TheHeapRunOut", Stopped(203, std::nullopt),
                  {"varnek: run-time error 203 at 586B:0053: out of memory", kWhere}},
        LinesCase{"AnIoStopWithNoFileBehindIt", Stopped(103, std::nullopt),
                  {"varnek: run-time error 103 at 586B:0053: file not open", kWhere}},
        LinesCase{"AUserFileLineThatIsEmpty",
                  [] {
                    RunEnd end;
                    end.kind = RunEnd::Kind::Refused;
                    end.refusal = static_cast<int>(varnek::Refusal::kUserFileNotFound);
                    return end;
                  }(),
                  {"varnek: the PCBoard user file is named nowhere: line 29 of PCBOARD.DAT is empty",
                   "varnek: name the user file on line 29 of PCBOARD.DAT; VARNEK.CNF was erased, so the next start "
                   "asks for the paths again"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Lines, AnOrderlyEndAndABreakSayNothing) {
  RunEnd end;
  EXPECT_TRUE(varnek::StopLines(end).empty());
  end.kind = RunEnd::Kind::Halted;
  end.exit_code = 255;
  EXPECT_TRUE(varnek::StopLines(end).empty());
}

}  // namespace
