// A board on a filesystem whose times go by whole seconds (ext4 with
// 128-byte inodes, mounted from a file): another program's write within the
// second leaves a file's times as they were, so nothing may depend on them.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/live_board_fixture.h"
#include "records/record_fixture.h"
#include "support/program_run.h"

namespace varnek {
namespace {

using testing::OtherProgram;
using testing::RecordBytes;
using testing::RecordsInFile;
using testing::WriteRecords;

// An ext4 filesystem with 128-byte inodes, mounted at a directory of its
// own for the test; `ready` is false (with the reason) where this machine
// cannot make one.
class CoarseFilesystem {
 public:
  CoarseFilesystem() {
    if (::geteuid() != 0) {
      why_ = "mounting a filesystem needs root";
      return;
    }
    base_ = testing_support::MakeTempDirectory("varnek-coarse");
    const std::string image = base_ + "/image", mount = base_ + "/mnt";
    std::filesystem::create_directory(mount);
    const std::string make = "truncate -s 32M '" + image + "' && mkfs.ext4 -q -F -I 128 '" + image +
                             "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + mount + "' 2>/dev/null";
    if (std::system(make.c_str()) != 0) {
      why_ = "no loop-mounted ext4 on this machine";
      return;
    }
    dir_ = mount + "/board";
    std::filesystem::create_directory(dir_);
  }
  ~CoarseFilesystem() {
    if (!dir_.empty()) ::umount2((base_ + "/mnt").c_str(), MNT_DETACH);
    std::error_code ec;
    if (!base_.empty()) std::filesystem::remove_all(base_, ec);
  }
  bool ready() const { return !dir_.empty(); }
  const std::string& why() const { return why_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string base_, dir_, why_;
};

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

// A record rewritten in place, at the same size, while a deletion runs: the
// file's times cannot show it (a copy would put the old record back), so
// the deletion works in the file itself.
TEST(CoarseTimes, ADeletionKeepsARecordRewrittenWithinTheSecond) {
  CoarseFilesystem fs;
  if (!fs.ready()) GTEST_SKIP() << fs.why();
  const std::string records = fs.dir() + "/RECORDS.DAT";
  {
    std::ofstream out(records, std::ios::binary);
    for (int n = 1; n <= 60; ++n) out << RecordBytes(n);
  }
  const ino_t before = InodeOf(records);
  OtherProgram host;
  bool rewritten = false;
  host.at_percent = [&](const std::string& percent) {
    if (percent != "50" || rewritten) return;
    std::fstream f(records, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(0);  // record 1, before the one deleted
    f << RecordBytes(99);
    rewritten = true;
  };
  platform::RunOptions options;
  options.directory = fs.dir();
  options.environment = std::map<std::string, std::string>{};
  platform::Pc pc(host, options);
  NameList list;
  testing::ListKeeper keep(pc, list);
  std::int16_t current = 3;
  EXPECT_EQ(pc.Run([&](platform::Pc& p) {
    list = testing::MakeList(p, 60);
    EXPECT_TRUE(DeleteRecord(p, current, list));
  }), 0);
  EXPECT_TRUE(rewritten);
  std::vector<int> expected;
  for (int n = 1; n <= 60; ++n)
    if (n != 3) expected.push_back(n == 1 ? 99 : n);
  EXPECT_EQ(RecordsInFile(records), expected);
  EXPECT_EQ(InodeOf(records), before) << "the records moved down in the file itself";
}

}  // namespace
}  // namespace varnek
