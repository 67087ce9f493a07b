// The strided reader on POSIX both ways it reads: through io_uring queues
// (one per reading thread) and, where the kernel gives none, one pread at a
// time. Either way each chunk must be what a pread of it gives: across
// windows of every size, in a file cut short under the reader, and as the
// DOS error of a failed read; a queue that fails is left for plain reads
// without a chunk lost; a window dropped while its pieces are being read
// leaves nothing behind; and the file is the caller's alone once the
// window has gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/strided.h"
#include "platform/posix/read_queue_hook.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;
using platform::HostFile;
using platform::StridedReader;
using platform::StridedWindow;

enum class Way { Queued, OneByOne };

std::string NameOf(Way way) { return way == Way::Queued ? "Queued" : "OneByOne"; }

// Sets the way for the test's readers; Queued is skipped where this kernel
// gives no queue.
class Reads : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    platform::host::refuse_read_queues_for_tests = GetParam() == Way::OneByOne;
    if (GetParam() == Way::Queued) {
      platform::host::ReadQueue* probe = platform::host::OpenReadQueue();
      if (probe == nullptr) GTEST_SKIP() << "this kernel gives no io_uring queue";
      platform::host::CloseReadQueue(probe);
    }
    queued_before_ = platform::host::queued_reads_for_tests.load();
  }
  void TearDown() override {
    platform::host::refuse_read_queues_for_tests = false;
    platform::host::before_submission_for_tests = nullptr;
  }
  // The chunks read through queues since the test began.
  std::int64_t Queued() const { return platform::host::queued_reads_for_tests.load() - queued_before_; }

 private:
  std::int64_t queued_before_ = 0;
};

// `records` records of `size` bytes, each byte telling its record and place
// apart from the others.
std::string StridedFile(int records, std::uint16_t size) {
  std::string bytes(static_cast<std::size_t>(records) * size, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('!' + (i / size * 7 + i % size) % 90);
  return bytes;
}

// What a read of `count` bytes at `at` gives of `bytes`.
std::string ReadOf(const std::string& bytes, std::int64_t at, std::uint16_t count) {
  if (at >= static_cast<std::int64_t>(bytes.size())) return {};
  return bytes.substr(static_cast<std::size_t>(at), count);
}

// A file's descriptor as the host's file, closed at the end.
struct OpenFd {
  OpenFd(const std::string& path, int flags) : fd(::open(path.c_str(), flags | O_CLOEXEC)) {}
  ~OpenFd() {
    if (fd >= 0) ::close(fd);
  }
  HostFile file() const { return fd; }
  int fd;
};

// Every chunk of the window, as the DOS read of it gives it: its bytes, or
// "error N".
std::vector<std::string> Chunks(StridedReader& reader, StridedWindow& w) {
  std::vector<std::string> out;
  for (std::int64_t k = 0; k < w.chunks; ++k) {
    reader.Wait(w, k);
    const std::int32_t got = w.got[static_cast<std::size_t>(k)];
    out.push_back(got < 0 ? "error " + std::to_string(-got)
                          : std::string(w.bytes.data() + k * w.count, static_cast<std::size_t>(got)));
  }
  return out;
}

// Reads the whole file window after window, as DOS reads it ahead, each
// chunk checked against what a pread of it gives; the windows it took.
int ReadEveryWindow(StridedReader& reader, HostFile file, const std::string& bytes, std::uint16_t stride,
                    std::uint16_t count) {
  StridedWindow w;
  w.stride = stride;
  w.count = count;
  int windows = 0;
  const auto size = static_cast<std::int64_t>(bytes.size());
  for (std::int64_t at = 0; at < size; at = w.first + w.chunks * w.stride) {
    reader.ReadAhead(file, at, size, w);
    ++windows;
    const std::vector<std::string> got = Chunks(reader, w);
    for (std::int64_t k = 0; k < w.chunks; ++k)
      if (got[static_cast<std::size_t>(k)] != ReadOf(bytes, at + k * stride, count)) {
        ADD_FAILURE() << "chunk " << k << " of the window at " << at << ": " << got[static_cast<std::size_t>(k)];
        return windows;
      }
  }
  return windows;
}

// The heads of every record, window after window as DOS reads them ahead
// (64 chunks, then up to 1 MiB of chunks): the whole file's, and where the
// chunks are long, with few reads in flight at a time.
TEST_P(Reads, GiveEveryChunkAsAPreadWouldAcrossWindows) {
  struct Case {
    const char* name;
    int records;
    std::uint16_t size;
    std::uint16_t head;
  };
  for (const Case& c : {Case{"the list's heads", 3000, 23066 / 4, 26}, Case{"long chunks", 2100, 4096, 4095},
                        Case{"a file of one record", 1, 23066, 26}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string bytes = StridedFile(c.records, c.size);
    dir.Write("HEADS.DAT", bytes);
    OpenFd f(dir / "HEADS.DAT", O_RDONLY);
    StridedReader reader;
    EXPECT_EQ(ReadEveryWindow(reader, f.file(), bytes, c.size, c.head) > 1, c.records > 1);
    EXPECT_EQ(Queued() > 0, GetParam() == Way::Queued);
  }
}

// The file is cut short after its size was taken for the window (another
// program shortened it): the chunk the new end cuts comes back short, those
// past it empty, and no chunk holds bytes the file no longer has.
TEST_P(Reads, GiveTheNewEndOfAFileCutShortUnderThem) {
  TempDir dir;
  constexpr std::uint16_t kSize = 5000;
  const std::string bytes = StridedFile(400, kSize);
  dir.Write("HEADS.DAT", bytes);
  OpenFd f(dir / "HEADS.DAT", O_RDWR);
  StridedReader reader;
  StridedWindow w;
  w.stride = kSize;
  w.count = 100;
  reader.ReadAhead(f.file(), 0, static_cast<std::int64_t>(bytes.size()), w);
  ASSERT_EQ(w.chunks, 64);
  constexpr std::int64_t kNewEnd = 100 * kSize + 40;  // 40 bytes into record 100
  ASSERT_EQ(::ftruncate(f.fd, kNewEnd), 0);
  reader.ReadAhead(f.file(), w.first + w.chunks * kSize, static_cast<std::int64_t>(bytes.size()), w);
  ASSERT_EQ(w.chunks, 400 - 64);
  const std::vector<std::string> got = Chunks(reader, w);
  for (std::int64_t k = 0; k < w.chunks; ++k) {
    const std::int64_t record = 64 + k;
    const std::string expected = record < 100 ? ReadOf(bytes, record * kSize, 100)
                                 : record == 100 ? ReadOf(bytes, record * kSize, 40)
                                                 : std::string();
    ASSERT_EQ(got[static_cast<std::size_t>(k)], expected) << "record " << record;
  }
}

// A read the system refuses (a descriptor open only to write) gives its DOS
// error for every chunk, access denied, as a pread's EBADF does: in the
// first window, read by the caller, and in the next, read by the helpers
// too, which must not read through descriptions of their own.
TEST_P(Reads, GiveTheDosErrorOfAFailedRead) {
  TempDir dir;
  const std::string bytes = StridedFile(300, 4096);
  dir.Write("HEADS.DAT", bytes);
  OpenFd f(dir / "HEADS.DAT", O_WRONLY);
  StridedReader reader;
  StridedWindow w;
  w.stride = 4096;
  w.count = 26;
  reader.ReadAhead(f.file(), 0, static_cast<std::int64_t>(bytes.size()), w);
  ASSERT_EQ(w.chunks, 64);
  for (const std::string& chunk : Chunks(reader, w)) EXPECT_EQ(chunk, "error 5");
  reader.ReadAhead(f.file(), 64 * 4096, static_cast<std::int64_t>(bytes.size()), w);
  ASSERT_EQ(w.chunks, 300 - 64);
  for (const std::string& chunk : Chunks(reader, w)) EXPECT_EQ(chunk, "error 5");
}

// The file is the caller's alone again once its reads are done: closing
// its descriptor releases it, and with it the lock it held (a queue that
// kept the file for its next reads would keep the lock too).
TEST_P(Reads, LeaveTheFileToItsDescriptor) {
  TempDir dir;
  const std::string bytes = StridedFile(300, 4096);
  dir.Write("HEADS.DAT", bytes);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  StridedReader reader;  // its queues outlive the descriptor
  {
    OpenFd f(dir / "HEADS.DAT", O_RDWR);
    ASSERT_EQ(::fcntl(f.fd, F_OFD_SETLK, &whole), 0);
    StridedWindow w;
    w.stride = 4096;
    w.count = 26;
    reader.ReadAhead(f.file(), 0, static_cast<std::int64_t>(bytes.size()), w);
    ASSERT_EQ(Chunks(reader, w)[63], ReadOf(bytes, 63 * 4096, 26));
  }
  OpenFd other(dir / "HEADS.DAT", O_RDWR);
  EXPECT_EQ(::fcntl(other.fd, F_OFD_SETLK, &whole), 0) << "the file is still held: " << std::strerror(errno);
}

// A queue whose submission fails (the first of a thread's, before anything
// is in the kernel's hands, or a later one) is closed and its chunks read
// one by one: every chunk is still right, and later windows read without
// it.
TEST_P(Reads, GoOnOneByOneWhereAQueueFails) {
  if (GetParam() == Way::OneByOne) GTEST_SKIP() << "only a queue can fail";
  for (const int failing : {1, 2}) {
    SCOPED_TRACE("the submission that fails: " + std::to_string(failing));
    TempDir dir;
    const std::string bytes = StridedFile(1200, 4096);
    dir.Write("HEADS.DAT", bytes);
    OpenFd f(dir / "HEADS.DAT", O_RDONLY);
    // Every thread's queue fails at its submission `failing`, each thread
    // counting its own (afresh for each case).
    static std::atomic<int> submissions, fail_at, round;
    submissions = 0;
    fail_at = failing;
    ++round;
    platform::host::before_submission_for_tests = [] {
      thread_local int mine = 0, mine_round = 0;
      if (mine_round != round.load()) mine_round = round, mine = 0;
      ++submissions;
      return ++mine == fail_at.load() ? EIO : 0;
    };
    {
      StridedReader reader;
      ReadEveryWindow(reader, f.file(), bytes, 4096, 26);
    }
    platform::host::before_submission_for_tests = nullptr;
    // Each thread submits at most `failing` times, however many windows.
    EXPECT_LE(submissions.load(), (StridedReader::kMostHelpers + 1) * failing);
  }
}

// The caller drops a window, or reads elsewhere, while the helpers are
// still reading its pieces: they are waited for, nothing is written into
// memory the window no longer has (the sanitizers' builds see to that), and
// the next window's chunks are right.
TEST_P(Reads, DropAWindowWhileItsPiecesAreRead) {
  TempDir dir;
  constexpr std::uint16_t kSize = 4096;
  const std::string bytes = StridedFile(6000, kSize);
  dir.Write("HEADS.DAT", bytes);
  OpenFd f(dir / "HEADS.DAT", O_RDONLY);
  const auto size = static_cast<std::int64_t>(bytes.size());
  StridedReader reader;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    {
      StridedWindow gone;
      gone.stride = kSize;
      gone.count = 26;
      reader.ReadAhead(f.file(), 0, size, gone);
      reader.ReadAhead(f.file(), 64 * kSize, size, gone);  // all the rest, in pieces
      reader.Wait(gone, round);
    }  // dropped with pieces still being read
    StridedWindow w;
    w.stride = kSize;
    w.count = 26;
    reader.ReadAhead(f.file(), 0, size, w);
    reader.ReadAhead(f.file(), 64 * kSize, size, w);
    w.Clear();  // cleared with pieces still being read
    const std::int64_t at = (100 + round) * kSize;
    reader.ReadAhead(f.file(), at, size, w);
    reader.ReadAhead(f.file(), w.first + w.chunks * kSize, size, w);
    const std::vector<std::string> got = Chunks(reader, w);
    for (std::int64_t k = 0; k < w.chunks; ++k)
      ASSERT_EQ(got[static_cast<std::size_t>(k)], ReadOf(bytes, w.first + k * kSize, 26)) << "chunk " << k;
  }
}

// The helpers read through descriptions of the file of their own, closed
// with the window: the owner can then be granted a lease on the file,
// which another open description of it would refuse.
TEST_P(Reads, CloseTheirOwnDescriptionsWithTheWindow) {
  TempDir dir;
  const std::string bytes = StridedFile(3000, 4096);
  dir.Write("HEADS.DAT", bytes);
  OpenFd f(dir / "HEADS.DAT", O_RDWR);
  StridedReader reader;
  ReadEveryWindow(reader, f.file(), bytes, 4096, 26);  // its window gone with it
  EXPECT_EQ(::fcntl(f.fd, F_SETLEASE, F_WRLCK), 0) << "the file is open elsewhere: " << std::strerror(errno);
  ::fcntl(f.fd, F_SETLEASE, F_UNLCK);
}

// The threads of the process, as the system counts them.
int ThreadsOfTheProcess() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory() ? 1 : 0;
  return n;
}

// Once the reading is over the helpers end, their queues closed, and the
// end of the run has none to wait for; the next window starts them again
// and reads as the first did.
TEST_P(Reads, EndTheirHelpersOnceTheReadingIsOverAndStartThemAgain) {
  TempDir dir;
  const std::string bytes = StridedFile(3000, 4096);
  dir.Write("HEADS.DAT", bytes);
  OpenFd f(dir / "HEADS.DAT", O_RDONLY);
  const int before = ThreadsOfTheProcess();
  StridedReader reader;
  for (int load = 0; load < 3; ++load) {
    SCOPED_TRACE("load " + std::to_string(load));
    EXPECT_GT(ReadEveryWindow(reader, f.file(), bytes, 4096, 26), 1);
    // Back to the threads there were before, within a second.
    for (int i = 0; i < 100 && ThreadsOfTheProcess() > before; ++i) ::usleep(10000);
    EXPECT_EQ(ThreadsOfTheProcess(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(BothWays, Reads, ::testing::Values(Way::Queued, Way::OneByOne),
                         [](const ::testing::TestParamInfo<Way>& way) { return NameOf(way.param); });

}  // namespace
