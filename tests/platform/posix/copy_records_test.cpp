// Copying records from file to file inside the kernel, and the release of a
// replaced file off the program's thread.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/testing.h"
#include "support/case_names.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;
using platform::File;
using platform::Pc;

// Record i (from 0) of a test file: its number's letter over and over.
std::string Record(int i, std::uint16_t size) { return std::string(size, static_cast<char>('A' + i % 26)); }

std::string Records(int from, int to, std::uint16_t size) {
  std::string bytes;
  for (int i = from; i < to; ++i) bytes += Record(i, size);
  return bytes;
}

// The descriptors of this process that are the file (device, inode).
int DescriptorsOf(dev_t device, ino_t inode) {
  int found = 0;
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  while (dirent* e = ::readdir(fds)) {
    struct stat st;
    if (e->d_name[0] != '.' && ::stat(("/proc/self/fd/" + std::string(e->d_name)).c_str(), &st) == 0 &&
        st.st_dev == device && st.st_ino == inode)
      ++found;
  }
  ::closedir(fds);
  return found;
}

enum class Source { SameFilesystem, Refused, OtherFilesystem };

struct CopyCase {
  std::uint16_t record_size;
  Source source;
  bool shifted = false;  // a record left out: the bytes move within their pages
};
void PrintTo(const CopyCase& c, std::ostream* os) {
  const char* how[] = {"on one filesystem", "refused by the filesystem", "from another filesystem"};
  *os << c.record_size << "-byte records, " << how[static_cast<int>(c.source)] << (c.shifted ? ", shifted" : "");
}

class CopyRecords : public ::testing::TestWithParam<CopyCase> {};

// Three records of six (from the second, or the third) go between two
// records written one by one (small ones are gathered before they reach the
// file): the copy holds all of them in order, and both files' positions have
// moved on past what was copied.
TEST_P(CopyRecords, CopiesBetweenWrittenRecordsAndMovesOn) {
  const CopyCase& c = GetParam();
  TempDir dir;
  std::string source = "SOURCE.DAT";
  std::string other;
  if (c.source == Source::OtherFilesystem) {
    struct stat a, b;
    if (stat("/dev/shm", &b) != 0 || stat(dir.path().c_str(), &a) != 0 || a.st_dev == b.st_dev)
      GTEST_SKIP() << "no second filesystem here";
    other = "/dev/shm/varnek-copy-" + std::to_string(getpid());
    source = other;
  }
  {
    std::FILE* f = std::fopen(c.source == Source::OtherFilesystem ? other.c_str() : (dir / source).c_str(), "w");
    const std::string bytes = Records(0, 6, c.record_size);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::string next_read;
  RunResult r = RunIn(dir, {.before = [&](Pc& pc) {
                        if (c.source == Source::Refused) {
                          platform::InjectDosFault(pc, {platform::kInKernelCopy, 1, 1000});
                        }
                      }},
                      [&](Pc& pc) {
                        File from, to;
                        pc.Assign(from, source);
                        pc.Assign(to, "COPY.DAT");
                        pc.Reset(from, c.record_size);
                        pc.Rewrite(to, c.record_size);
                        pc.Write(to, Record(25, c.record_size).data());
                        pc.Seek(from, c.shifted ? 2 : 1);
                        pc.CopyRecords(from, to, 3);
                        pc.Write(to, Record(24, c.record_size).data());
                        std::vector<char> record(c.record_size);
                        pc.Read(from, record.data());
                        next_read.assign(record.data(), record.size());
                        pc.Close(to);
                        pc.Close(from);
                      });
  if (!other.empty()) std::remove(other.c_str());
  EXPECT_EQ(r.exit_code, 0) << r.screen;
  const int first = c.shifted ? 2 : 1;
  EXPECT_EQ(dir.Read("COPY.DAT"),
            Record(25, c.record_size) + Records(first, first + 3, c.record_size) + Record(24, c.record_size));
  EXPECT_EQ(next_read, Record(first + 3, c.record_size));
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyRecords,
                         ::testing::Values(CopyCase{400, Source::SameFilesystem}, CopyCase{23066, Source::SameFilesystem},
                                           CopyCase{400, Source::Refused}, CopyCase{23066, Source::Refused},
                                           CopyCase{23066, Source::OtherFilesystem},
                                           CopyCase{400, Source::SameFilesystem, true},
                                           CopyCase{23066, Source::SameFilesystem, true}),
                         testing_support::NameOfRow());

// A source with fewer records than asked stops with 100 after what it had;
// a filesystem error other than a refusal stops with that error.
TEST(CopyRecords, AShortSourceOrAFailureStopsTheRun) {
  struct Case {
    int records_asked;
    std::uint16_t fault;  // 0: none
    int exit_code;
    std::size_t copied;   // records in the copy
  };
  for (const Case& c : {Case{5, 0, 100, 3}, Case{2, 29, 29, 0}, Case{2, 0, 0, 2}}) {
    TempDir dir;
    dir.Write("SOURCE.DAT", Records(0, 3, 5000));
    RunResult r = RunIn(dir, {.before = [&](Pc& pc) {
                          if (c.fault) platform::InjectDosFault(pc, {platform::kInKernelCopy, c.fault, 1});
                        }},
                        [&](Pc& pc) {
                          File from, to;
                          pc.Assign(from, "SOURCE.DAT");
                          pc.Assign(to, "COPY.DAT");
                          pc.Reset(from, 5000);
                          pc.Rewrite(to, 5000);
                          pc.CopyRecords(from, to, c.records_asked);
                          pc.Close(to);
                        });
    EXPECT_EQ(r.exit_code, c.exit_code) << c.records_asked << " asked, fault " << c.fault;
    EXPECT_EQ(dir.Read("COPY.DAT"), Records(0, static_cast<int>(c.copied), 5000)) << c.records_asked;
  }
}

// A disk that cannot take the whole copy stops the run with 101, inside the
// kernel and through memory alike.
TEST(CopyRecords, AFullDiskStopsWith101) {
  for (bool refused : {false, true}) {
    TempDir dir;
    dir.MakeDir("small");
    if (::geteuid() != 0 ||
        std::system(("mount -t tmpfs -o size=256k varnek-full " + (dir / "small") + " 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "no small filesystem can be mounted here";
    dir.Write("small/SOURCE.DAT", Records(0, 40, 5000));  // 200,000 bytes of the 256 KiB
    RunResult r = RunIn(dir, {.before = [&](Pc& pc) {
                          if (refused) platform::InjectDosFault(pc, {platform::kInKernelCopy, 1, 1000});
                        }},
                        [&](Pc& pc) {
                          File from, to;
                          pc.Assign(from, dir / "small/SOURCE.DAT");
                          pc.Assign(to, dir / "small/COPY.DAT");
                          pc.Reset(from, 5000);
                          pc.Rewrite(to, 5000);
                          pc.CopyRecords(from, to, 40);
                        });
    std::system(("umount " + (dir / "small")).c_str());
    EXPECT_EQ(r.exit_code, 101) << (refused ? "through memory" : "inside the kernel") << ": " << r.screen;
  }
}

// A long copy is flushed on the background thread while it is written, by
// a description of the file of its own; once the commit has returned, none
// is left open, so that nothing stands in the way when the copy, in its
// file's place, is rewritten in turn (a lease needs the file open nowhere
// else).
TEST(LongCopy, NoBackgroundDescriptionOfItOutlivesTheCommit) {
  TempDir dir;
  constexpr std::uint16_t kSize = 32768 - 4096;  // a record in whole pages
  constexpr int kRecords = 2600;                 // some 74 MiB
  {
    std::FILE* f = std::fopen((dir / "BIG.DAT").c_str(), "w");
    ASSERT_EQ(::ftruncate(::fileno(f), static_cast<off_t>(kSize) * kRecords), 0);
    std::fclose(f);
  }
  int described = -1;
  RunResult r = RunIn(dir, {}, [&](Pc& pc) {
    File from, to;
    pc.Assign(from, "BIG.DAT");
    pc.Assign(to, "COPY.DAT");
    pc.Reset(from, kSize);
    pc.Rewrite(to, kSize);
    for (int done = 0; done < kRecords; done += 40) pc.CopyRecords(from, to, std::min(40, kRecords - done));
    pc.Commit(to);
    struct stat st;
    ::stat((dir / "COPY.DAT").c_str(), &st);
    described = DescriptorsOf(st.st_dev, st.st_ino);
    pc.Close(to);
  });
  EXPECT_EQ(r.exit_code, 0) << r.screen;
  EXPECT_EQ(described, 1) << "the copy's own handle only";
  EXPECT_EQ(std::filesystem::file_size(dir / "COPY.DAT"), static_cast<std::uintmax_t>(kSize) * kRecords);
}

// The file a copy replaces is released off the program's thread: its name
// is gone the moment the replacement returns, and once the PC has gone after
// a stop right there, nothing holds it: no name and no descriptor is left.
TEST(ReplacedFile, NeitherANameNorADescriptorOfItOutlivesAStop) {
  TempDir dir;
  dir.Write("RECORDS.DAT", Records(0, 3, 5000));
  struct stat old_file;
  ASSERT_EQ(::stat((dir / "RECORDS.DAT").c_str(), &old_file), 0);
  std::vector<std::string> names_after_replace;
  int held_in_run = -1;
  RunResult r = RunIn(dir, {}, [&](Pc& pc) {
    File source, copy;
    pc.Assign(source, "RECORDS.DAT");
    pc.Assign(copy, "$$TMP$$.VK");
    pc.Reset(source, 5000);
    pc.Rewrite(copy, 5000);
    const platform::FileStamp stamp = pc.Stamp(source);
    pc.Seek(source, 1);
    pc.CopyRecords(source, copy, 2);
    pc.Commit(copy);
    pc.ReplaceFile(copy, source, stamp);
    names_after_replace = dir.List();
    held_in_run = DescriptorsOf(old_file.st_dev, old_file.st_ino);
    pc.Halt(3);
  });
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(names_after_replace, std::vector<std::string>{"RECORDS.DAT"});
  EXPECT_LE(held_in_run, 1) << "at most the release's own descriptor";
  EXPECT_EQ(DescriptorsOf(old_file.st_dev, old_file.st_ino), 0);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"RECORDS.DAT"});
  EXPECT_EQ(dir.Read("RECORDS.DAT"), Records(1, 3, 5000));
}

}  // namespace
