// DOS on POSIX files as the program meets them: links replaced, never
// written through, modes kept, copies staged across filesystems, sizes past
// 4 GiB, and a disk that fills up (a small tmpfs, /dev/full).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;
using platform::File;
using platform::Pc;

TEST(RecordFiles, CreateReplacesALinkInsteadOfWritingThroughIt) {
  TempDir dir;
  dir.Write("VICTIM", "keep me");
  ASSERT_EQ(symlink((dir / "VICTIM").c_str(), (dir / "$$TMP$$.VK").c_str()), 0);
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    File f;
    pc.Assign(f, "$$TMP$$.VK");
    pc.Rewrite(f, 3);
    pc.Write(f, "new");
    pc.Close(f);
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(dir.Read("VICTIM"), "keep me");
  EXPECT_EQ(dir.Read("$$TMP$$.VK"), "new");
}

// A scratch file of the program's own is made anew whatever an earlier run
// left under its name, and never written through a link; a board's file
// that may not be written still refuses a plain rewrite.
TEST(RecordFiles, AScratchFileIsMadeAnewWhateverWasLeftUnderItsName) {
  struct Case {
    const char* leftover;
    std::function<void(const TempDir&)> leave;
    bool scratch;          // RewriteScratch, else Rewrite
    std::uint16_t result;  // of the rewrite
  };
  const Case cases[] = {
      {"a read-only file",
       [](const TempDir& d) {
         d.Write("$$TMP$$.VK", "old copy");
         ::chmod((d / "$$TMP$$.VK").c_str(), 0444);
       },
       true, 0},
      {"a link to another file", [](const TempDir& d) { ::symlink((d / "VICTIM").c_str(), (d / "$$TMP$$.VK").c_str()); },
       true, 0},
      {"a FIFO", [](const TempDir& d) { ::mkfifo((d / "$$TMP$$.VK").c_str(), 0666); }, true, 0},
      {"a directory", [](const TempDir& d) { d.MakeDir("$$TMP$$.VK"); }, true, 5},
      {"a read-only file, by a plain rewrite",
       [](const TempDir& d) {
         d.Write("$$TMP$$.VK", "old copy");
         ::chmod((d / "$$TMP$$.VK").c_str(), 0444);
       },
       false, 5},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("VICTIM", "keep me");
    ::chmod((dir / "VICTIM").c_str(), 0444);
    c.leave(dir);
    std::uint16_t result = 1;
    RunResult r = RunIn(dir, {}, [&](Pc& pc) {
      File f;
      pc.Assign(f, "$$TMP$$.VK");
      result = Unchecked(pc, [&] {
        if (c.scratch) pc.RewriteScratch(f, 3);
        else pc.Rewrite(f, 3);
      });
      if (result == 0) {
        pc.Write(f, "new");
        pc.Close(f);
      }
    });
    EXPECT_EQ(r.exit_code, 0) << c.leftover;
    EXPECT_EQ(result, c.result) << c.leftover;
    EXPECT_EQ(dir.Read("VICTIM"), "keep me") << c.leftover;
    struct stat st;
    ASSERT_EQ(::lstat((dir / "$$TMP$$.VK").c_str(), &st), 0) << c.leftover;
    if (c.result == 0) {
      EXPECT_TRUE(S_ISREG(st.st_mode)) << c.leftover;
      EXPECT_EQ(dir.Read("$$TMP$$.VK"), "new") << c.leftover;
    }
  }
}

TEST(RecordFiles, RenameNeedsAFreeNameAndReplaceTakesTheOldNameAtomically) {
  TempDir dir;
  dir.Write("records.dat", "old");
  dir.Write("TMP", "new");
  chmod((dir / "records.dat").c_str(), 0640);
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    File f;
    pc.Assign(f, "TMP");
    std::uint16_t rename = Unchecked(pc, [&] { pc.Rename(f, "RECORDS.DAT"); });
    pc.Write(static_cast<std::int32_t>(rename));
    pc.ReplaceFile(f, "RECORDS.DAT");
    pc.Write(" replaced");
  });
  EXPECT_EQ(r.Row(1), "5 replaced");
  EXPECT_EQ(dir.List(), std::vector<std::string>{"records.dat"}) << "the old file's name is kept";
  EXPECT_EQ(dir.Read("records.dat"), "new");
  struct stat st;
  ASSERT_EQ(stat((dir / "records.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "and its permissions";
}

TEST(RecordFiles, ReplaceAcrossFilesystemsStagesBesideTheTarget) {
  // /dev/shm is a tmpfs: another filesystem than the temporary directory's,
  // where the machine has one.
  struct stat a, b;
  TempDir dir;
  if (stat("/dev/shm", &b) != 0 || stat(dir.path().c_str(), &a) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second filesystem here";
  std::string other = "/dev/shm/varnek-replace-" + std::to_string(getpid());
  mkdir(other.c_str(), 0755);
  {
    std::FILE* f = std::fopen((other + "/USERS").c_str(), "w");
    std::fputs("old users", f);
    std::fclose(f);
  }
  dir.Write("$$TEMP$$.VK", "new users");
  RunResult r = RunIn(dir, {}, [&](Pc& pc) {
    File f;
    pc.Assign(f, "$$TEMP$$.VK");
    pc.ReplaceFile(f, other + "/users");
  });
  EXPECT_EQ(r.exit_code, 0);
  std::FILE* f = std::fopen((other + "/USERS").c_str(), "r");
  char buf[32] = {};
  ASSERT_NE(f, nullptr);
  std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_STREQ(buf, "new users");
  EXPECT_FALSE(dir.Exists("$$TEMP$$.VK"));
  std::remove((other + "/USERS").c_str());
  rmdir(other.c_str());
}

// Sizes and positions past 32 bits: nothing is cut down, and what a DOS
// register cannot carry is refused.
TEST(RecordFiles, PositionsAndSizesPast4GiBAreKeptWhole) {
  TempDir dir;
  const off_t size = (off_t{1} << 32) + 2 * 23066 + 100;  // sparse
  dir.Write("BIG.DAT", "");
  ASSERT_EQ(::truncate((dir / "BIG.DAT").c_str(), size), 0);
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    File f;
    pc.Assign(f, "BIG.DAT");
    pc.Reset(f, 23066);
    const std::int32_t records = pc.FileSize(f);
    pc.Seek(f, records - 1);
    const bool end_before = pc.Eof(f);
    char record[23066];
    pc.Read(f, record);
    pc.Write(records);
    pc.Write(end_before ? " end" : " more");
    f.record_size = 1;
    pc.Write(' ');
    pc.Write(static_cast<std::int32_t>(Unchecked(pc, [&] { pc.FileSize(f); })));
    platform::Registers regs;
    regs.ax = 0x4202;  // to the end: past what DX:AX carries
    regs.bx = static_cast<std::uint16_t>(f.handle);
    pc.Intr(0x21, regs);
    pc.Write(' ');
    pc.Write(static_cast<std::int32_t>(regs.flags & 1));
    pc.Write(' ');
    pc.Write(static_cast<std::int32_t>(regs.ax));
    pc.Close(f);
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.Row(1), std::to_string(size / 23066) + " more 131 1 1");
}

// A disk that takes fewer bytes than a record write asks for: the run stops
// at that write with 101, whatever the record size. /dev/full is no file of
// a board (a DOS open refuses it): it is standard output, as a DOS program's
// started with "> file" on a full disk.
struct FullDiskCase {
  std::uint16_t record_size;
  bool small_filesystem;  // else standard output on /dev/full
};

void PrintTo(const FullDiskCase& c, std::ostream* os) {
  *os << c.record_size << "-byte records on "
      << (c.small_filesystem ? "a small filesystem" : "standard output on /dev/full");
}

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, StopsWith101AtTheWriteThatCameShort) {
  const FullDiskCase& c = GetParam();
  TempDir dir;
  std::string target;  // empty: standard output
  RunSetup setup;
  if (c.small_filesystem) {
    dir.MakeDir("small");
    if (::geteuid() != 0 ||
        std::system(("mount -t tmpfs -o size=256k varnek-full " + (dir / "small") + " 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "no small filesystem can be mounted here";
    target = dir / "small/FILL.DAT";
  } else {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    setup.standard_handles = std::array<int, 3>{-1, full, -1};
  }
  std::int32_t written = 0;
  int write_line = 0;
  RunResult r = RunIn(dir, setup, [&](Pc& pc) {
    File f;
    pc.Assign(f, target);
    pc.Rewrite(f, c.record_size);
    std::vector<char> record(c.record_size, 'r');
    write_line = __LINE__ + 1;
    for (; written < 100000; ++written) pc.Write(f, record.data());
  });
  if (c.small_filesystem) {
    const std::string stored = std::to_string(std::filesystem::file_size(target));
    std::system(("umount " + (dir / "small")).c_str());
    EXPECT_GT(written, 0) << stored << " bytes stored";
  } else {
    ::close((*setup.standard_handles)[1]);
    EXPECT_EQ(written, 0) << "the first write came short";
  }
  EXPECT_EQ(r.exit_code, 101);
  if (!c.small_filesystem) return;  // the report went to the full disk too
  // The place of the stop is the record write in this file.
  std::smatch place;
  ASSERT_TRUE(std::regex_search(r.screen, place, std::regex("Runtime error 101 at ([0-9A-F]{4}):([0-9A-F]{4})")))
      << r.screen;
  EXPECT_EQ(std::stoi(place[2].str(), nullptr, 16), write_line);
}

// Small writes are gathered only while the disk has ample room; when another
// program fills it meanwhile, what was gathered meets the full disk at a
// later operation of the file. That operation stops the run with 101, as a
// short write does, never with DOS's own 39.
TEST(FullDisk, AGatheredWriteThatMeetsAFullDiskLaterStopsWith101) {
  struct Case {
    const char* where;  // the operation that writes out what was gathered
    bool text;          // a text file, else a file of 400-byte records
    // Sets `line` to the line of the operation that is to stop the run.
    std::function<void(Pc&, File&, platform::TextFile&, int& line)> operation;
  };
  const Case cases[] = {
      {"more record writes", false,
       [](Pc& pc, File& f, platform::TextFile&, int& line) {
         const std::string record(400, 'r');
         line = __LINE__ + 1;
         for (int i = 0; i < 1000; ++i) pc.Write(f, record.data());
       }},
      {"a seek", false,
       [](Pc& pc, File& f, platform::TextFile&, int& line) {
         line = __LINE__ + 1;
         pc.Seek(f, 0);
       }},
      {"the close of a record file", false,
       [](Pc& pc, File& f, platform::TextFile&, int& line) {
         line = __LINE__ + 1;
         pc.Close(f);
       }},
      {"the close of a text file", true,
       [](Pc& pc, File&, platform::TextFile& t, int& line) {
         line = __LINE__ + 1;
         pc.Close(t);
       }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.MakeDir("small");
    if (::geteuid() != 0 ||
        std::system(("mount -t tmpfs -o size=1m varnek-full " + (dir / "small") + " 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "no small filesystem can be mounted here";
    int line = 0;
    RunResult r = RunIn(dir, {}, [&](Pc& pc) {
      File f;
      platform::TextFile t;
      if (c.text) {
        pc.Assign(t, dir / "small/FILL.TXT");
        pc.Rewrite(t);
        pc.Write(t, std::string(200, 't'));
        pc.WriteLn(t);
      } else {
        pc.Assign(f, dir / "small/FILL.DAT");
        pc.Rewrite(f, 400);
        pc.Write(f, std::string(400, 'r').data());
      }
      // Another program takes every block that is left.
      std::FILE* filler = std::fopen((dir / "small/OTHER").c_str(), "w");
      const std::string block(4096, 'o');
      while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
      }
      std::fclose(filler);
      c.operation(pc, f, t, line);
    });
    std::system(("umount " + (dir / "small")).c_str());
    EXPECT_EQ(r.exit_code, 101) << c.where << ": " << r.screen;
    std::smatch place;
    ASSERT_TRUE(std::regex_search(r.screen, place, std::regex("Runtime error 101 at [0-9A-F]{4}:([0-9A-F]{4})")))
        << c.where << ": " << r.screen;
    EXPECT_EQ(std::stoi(place[1].str(), nullptr, 16), line) << c.where;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDisk,
                         ::testing::Values(FullDiskCase{400, true}, FullDiskCase{23066, true},
                                           FullDiskCase{400, false}, FullDiskCase{23066, false}),
                         testing_support::NameOfRow());

}  // namespace
