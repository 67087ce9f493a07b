// Record files, DOS on the host's files and the run-time stop.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <vector>

#include "platform/runtime/testing.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;
using platform::File;
using platform::Pc;

TEST(RecordFiles, ReadWriteSeekSizeAndEndTest) {
  TempDir dir;
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    File f;
    pc.Assign(f, "DATA.BIN");
    pc.Rewrite(f, 4);
    for (const char* rec : {"AAAA", "BBBB", "CCCC"}) pc.Write(f, rec);
    pc.Close(f);
    pc.Reset(f, 4);
    pc.Write(pc.FileSize(f));
    pc.Seek(f, 2);
    char buf[5] = {};
    pc.Read(f, buf);
    pc.Write(std::string_view(buf, 4));
    pc.Write(pc.Eof(f) ? " eof" : " more");
    pc.Seek(f, 0);
    pc.Write(pc.Eof(f) ? " eof" : " more");
    pc.Close(f);
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.Row(1), "3CCCC eof more");
  EXPECT_EQ(dir.Read("DATA.BIN"), "AAAABBBBCCCC");
}

TEST(RecordFiles, FailuresGiveTheirCodes) {
  TempDir dir;
  dir.Write("SHORT.BIN", "abc");
  dir.Write("RO.BIN", "abcd");
  chmod((dir / "RO.BIN").c_str(), 0444);
  dir.MakeDir("ADIR");
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    File f;
    std::vector<std::uint16_t> codes;
    char buf[8];
    codes.push_back(Unchecked(pc, [&] { pc.Reset(f, 4); }));  // never bound
    pc.Assign(f, "SHORT.BIN");
    codes.push_back(Unchecked(pc, [&] { pc.Read(f, buf); }));  // not open
    codes.push_back(Unchecked(pc, [&] {
      pc.Reset(f, 4);
      pc.Read(f, buf);
    }));  // short read
    pc.Close(f);
    pc.Assign(f, "NONE.BIN");
    codes.push_back(Unchecked(pc, [&] { pc.Reset(f, 4); }));
    pc.Assign(f, "NODIR\\NONE.BIN");
    codes.push_back(Unchecked(pc, [&] { pc.Reset(f, 4); }));
    pc.Assign(f, "RO.BIN");
    codes.push_back(Unchecked(pc, [&] { pc.Reset(f, 4); }));  // read/write on a read-only file
    pc.SetFileMode(64);                                        // read access, deny none
    codes.push_back(Unchecked(pc, [&] { pc.Reset(f, 4); }));
    codes.push_back(Unchecked(pc, [&] { pc.Write(f, "wxyz"); }));  // writing a file opened to read
    pc.SetFileMode(2);
    pc.Close(f);
    pc.Assign(f, "ADIR");
    codes.push_back(Unchecked(pc, [&] { pc.Reset(f, 4); }));
    pc.Assign(f, "NONE.BIN");
    codes.push_back(Unchecked(pc, [&] { pc.Erase(f); }));
    pc.Assign(f, std::string(80, 'x'));
    codes.push_back(Unchecked(pc, [&] { pc.Rewrite(f, 4); }));  // a name too long to bind
    for (auto c : codes) {
      pc.Write(static_cast<std::int32_t>(c));
      pc.Write(' ');
    }
  });
  EXPECT_EQ(r.Row(1), "102 103 100 2 3 5 0 5 5 2 3");
}

TEST(RecordFiles, ThePendingResultStaysUntilTakenAndLaterOperationsWait) {
  TempDir dir;
  dir.Write("A.BIN", "abcd");
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    File missing, present;
    pc.SetIoChecking(false);
    pc.Assign(missing, "NONE.BIN");
    pc.Reset(missing, 4);
    pc.Assign(present, "A.BIN");
    pc.Reset(present, 4);  // skipped while a result is pending
    bool open_skipped = present.mode == platform::FileMode::Closed;
    std::uint16_t first = pc.IOResult();
    std::uint16_t again = pc.IOResult();
    pc.SetIoChecking(true);
    pc.Write(static_cast<std::int32_t>(first));
    pc.Write(static_cast<std::int32_t>(again));
    pc.Write(open_skipped ? " skipped" : " opened");
  });
  EXPECT_EQ(r.Row(1), "20 skipped");
}

TEST(RunTimeError, ReportGoesToStandardOutputAndTheExitCodeIsTheLowByte) {
  TempDir dir;
  int reset_line = 0;
  RunResult r = RunIn(dir, {}, [&](Pc& pc) {
    pc.TextColor(12);
    pc.GotoXY(5, 10);
    File f;
    pc.Assign(f, "NONE.DAT");
    reset_line = __LINE__ + 1;
    pc.Reset(f, 128);
    pc.Write("not reached");
  });
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(std::regex_match(r.Row(10), std::regex("    Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.")))
      << r.Row(10);
  EXPECT_EQ(r.Row(11), "");
  // The line is the failing check's: the offset is the source line.
  std::smatch m;
  std::string row = r.Row(10);
  ASSERT_TRUE(std::regex_search(row, m, std::regex(":([0-9A-F]{4})")));
  EXPECT_EQ(std::stoi(m[1].str(), nullptr, 16), reset_line);

  RunResult big = RunIn(dir, {}, [](Pc& pc) { pc.RunError(300, platform::Site::current()); });
  EXPECT_EQ(big.exit_code, 44);
  EXPECT_EQ(big.Row(1).substr(0, 17), "Runtime error 044");
}

TEST(Heap, OutOfMemoryStopsWith203) {
  TempDir dir;
  platform::ScriptedHost host;
  platform::RunOptions options;
  options.directory = dir.path();
  options.environment = std::map<std::string, std::string>{};
  options.heap_limit = 100;
  Pc pc(host, options);
  void* a = nullptr;
  int code = pc.Run([&](Pc& p) {
    a = p.GetMem(60);
    p.FreeMem(a, 60);
    a = p.GetMem(60);
    p.GetMem(60);
  });
  pc.FreeMem(a, 60);
  EXPECT_EQ(code, 203);
}

TEST(Percent, RoundsHalfUp) {
  TempDir dir;
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    const std::pair<int, int> cases[] = {{1, 3}, {2, 3}, {3, 3}, {1, 8}, {1, 40}, {3, 40}, {1, 200}, {4, 3}};
    for (auto [i, n] : cases) {
      pc.Write(pc.Percent(i, n), 4);
    }
  });
  EXPECT_EQ(r.Row(1), "  33  67 100  13   3   8   1 133");
  RunResult zero = RunIn(dir, {}, [](Pc& pc) { pc.Percent(1, 0); });
  EXPECT_EQ(zero.exit_code, 200);
}

TEST(System, EnvironmentVersionAndFindFirst) {
  TempDir dir;
  dir.Write("Sub/File.Txt", "x");
  RunResult r = RunIn(dir, {.env = {{"RETRY_COUNT", "7"}}, .dos_major = 3}, [](Pc& pc) {
    pc.Write(pc.GetEnv("RETRY_COUNT"));
    pc.Write("|");
    pc.Write(pc.GetEnv("ABSENT"));
    pc.Write("|");
    pc.Write(static_cast<std::int32_t>(pc.DosVersion() & 0xFF));
    for (const char* p : {"SUB\\FILE.TXT", "sub\\*.txt", "SUB", "SUB\\NONE", "NODIR\\X"}) {
      pc.Write(' ');
      pc.Write(static_cast<std::int32_t>(pc.FindFirst(p, 63)));
    }
    pc.Write(' ');
    pc.Write(static_cast<std::int32_t>(pc.FindFirst("SUB", 0)));
  });
  EXPECT_EQ(r.Row(1), "7||3 0 0 0 18 3 18");
}

}  // namespace

namespace {
// Records read one after the other come from a read ahead: they must be the
// file's bytes across its 64 KiB steps, after a write through the handle, and
// at a short end.
TEST(RecordFiles, SequentialSmallReadsSeeTheFileAsItIs) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 70000 + 150; ++i) bytes += static_cast<char>('A' + (i * 7) % 26);
  dir.Write("SEQ.DAT", bytes);
  std::string read_back;
  std::string after_write;
  std::uint16_t short_read = 0;
  RunIn(dir, {}, [&](Pc& pc) {
    File f;
    pc.Assign(f, "SEQ.DAT");
    pc.Reset(f, 400);
    char rec[400];
    for (int i = 0; i < 175; ++i) {
      pc.Read(f, rec);
      read_back.append(rec, 400);
    }
    pc.Seek(f, 2);
    pc.Write(f, std::string(400, '#').data());
    pc.Seek(f, 1);
    pc.Read(f, rec);
    pc.Read(f, rec);  // the record just written
    after_write.assign(rec, 400);
    pc.Seek(f, 175);
    short_read = Unchecked(pc, [&] { pc.Read(f, rec); });  // 150 bytes left
    pc.Close(f);
  });
  EXPECT_EQ(read_back, bytes.substr(0, 70000));
  EXPECT_EQ(after_write, std::string(400, '#'));
  EXPECT_EQ(short_read, 100);
}
}  // namespace

namespace {
// Small writes are gathered: the file must still read, size and end as if
// each had been written at once.
TEST(RecordFiles, GatheredSmallWritesKeepTheFileAsWritten) {
  TempDir dir;
  std::string seen;
  RunIn(dir, {}, [&](Pc& pc) {
    File f;
    pc.Assign(f, "W.DAT");
    pc.Rewrite(f, 400);
    for (int i = 0; i < 300; ++i) pc.Write(f, std::string(400, static_cast<char>('a' + i % 26)).data());
    seen += std::to_string(pc.FileSize(f)) + " ";  // 120000 bytes, more than one gathering
    pc.Seek(f, 1);
    char rec[400];
    pc.Read(f, rec);
    seen += rec[0];
    pc.Seek(f, 3);
    pc.Write(f, std::string(400, '#').data());
    pc.Seek(f, 3);
    pc.Read(f, rec);
    seen += rec[399];
    pc.Seek(f, 5);
    platform::Registers r;  // a write of 0 bytes ends the file at record 5
    r.ax = 0x4000;
    r.bx = static_cast<std::uint16_t>(f.handle);
    pc.Write(f, std::string(400, '$').data());
    pc.Intr(0x21, r, rec);
    seen += " " + std::to_string(pc.FileSize(f));
    pc.Close(f);
  });
  EXPECT_EQ(seen, "300 b# 6");
  std::string file = dir.Read("W.DAT");
  ASSERT_EQ(file.size(), 2400u);
  EXPECT_EQ(file.substr(1200, 400), std::string(400, '#'));
  EXPECT_EQ(file.substr(2000, 400), std::string(400, '$'));
}
}  // namespace

namespace {
TEST(RecordFiles, AFailedCommitStopsBeforeAnythingIsReplaced) {
  TempDir dir;
  dir.Write("RECORDS.DAT", "old!");
  RunResult r = RunIn(dir, {.before = [](Pc& pc) { platform::InjectDosFault(pc, {0x68, 29, 1}); }}, [](Pc& pc) {
    File f;
    pc.Assign(f, "$$TMP$$.VK");
    pc.Rewrite(f, 4);
    pc.Write(f, "new!");
    pc.Commit(f);
    pc.Close(f);
    pc.ReplaceFile(f, "RECORDS.DAT");
  });
  EXPECT_EQ(r.exit_code, 29);
  EXPECT_EQ(dir.Read("RECORDS.DAT"), "old!");
}
}  // namespace

namespace {

TEST(RecordFiles, ARecordLockedThroughOneHandleIsRefusedToAnotherUntilUnlocked) {
  TempDir dir;
  dir.Write("USERS", std::string(1200, 'u'));
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    File node, other;
    pc.Assign(node, "USERS");
    pc.Assign(other, "USERS");
    pc.Reset(node, 400);
    pc.Reset(other, 400);
    pc.LockRecord(node, 1);
    auto attempt = [&](std::int32_t record) {
      std::uint16_t result = Unchecked(pc, [&] { pc.LockRecord(other, record); });
      if (result == 0) pc.UnlockRecord(other, record);
      pc.Write(static_cast<std::int32_t>(result));
      pc.Write(' ');
    };
    attempt(1);
    attempt(0);
    attempt(2);
    platform::Registers regs;  // the DOS call: bytes 400 to 799 of the other handle
    regs.ax = 0x5C00;
    regs.bx = static_cast<std::uint16_t>(other.handle);
    regs.dx = 400;
    regs.di = 400;
    pc.Intr(0x21, regs);
    pc.Write(static_cast<std::int32_t>(regs.ax));
    pc.Write(' ');
    pc.UnlockRecord(node, 1);
    attempt(1);
  });
  EXPECT_EQ(r.Row(1), "33 0 0 33 0");
}
}  // namespace
