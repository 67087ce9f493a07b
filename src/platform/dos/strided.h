// Small reads that stride through a file (a record's first bytes, record
// after record), read ahead many at once. One read call each would wait on
// the system for every record; the reads ahead are shared among a few
// threads, which the kernel serves side by side, each thread handing its
// share to the system in one queue of reads where the system has one
// (host::ReadQueue: io_uring) and one read at a time where it has none; and,
// where the pages are not in memory, the disk is asked for the next ones
// before they are read, so that it serves many together.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dos/host_files.h"

namespace platform {

// The reads ahead of one handle: chunk k is `count` bytes at first + k x stride.
struct StridedWindow {
  std::int64_t first = 0;
  std::int64_t stride = 0;
  std::uint16_t count = 0;
  std::int64_t chunks = 0;        // chunks read
  std::vector<char> bytes;         // chunks x count
  std::vector<std::int32_t> got;   // bytes each chunk got, or minus the DOS error
  std::int64_t next_batch = 64;    // chunks the next reading ahead takes
  bool cold = false;               // the last chunks were not in memory
  std::int64_t advised_to = 0;     // the disk has been asked for chunks before this one

  bool Holds(std::int64_t position, std::uint16_t n) const {
    return n == count && stride > 0 && position >= first && (position - first) % stride == 0 &&
           (position - first) / stride < chunks;
  }
  void Clear() { chunks = 0; }
};

class StridedReader {
 public:
  // Threads that read beside the caller, at most (fewer on a machine with
  // fewer cores).
  static constexpr int kMostHelpers = 8;

  StridedReader() = default;
  ~StridedReader();
  StridedReader(const StridedReader&) = delete;
  StridedReader& operator=(const StridedReader&) = delete;

  // Reads the chunks of `w` from the chunk at `position` on, as many as the
  // window takes next (up to `file_size`), replacing what it held.
  void ReadAhead(HostFile file, std::int64_t position, std::int64_t file_size, StridedWindow& w);

 private:
  struct Job {
    HostFile file = kNoFile;
    StridedWindow* window = nullptr;
    std::int64_t from = 0, to = 0;  // chunks
  };
  void Work();
  void Start();
  // Through the thread's queue while it has one; a queue that fails is
  // closed, and the thread reads one read at a time from then on.
  static void ReadChunks(host::ReadQueue*& queue, HostFile file, StridedWindow& w, std::int64_t from, std::int64_t to);
  static void Advise(HostFile file, const StridedWindow& w, std::int64_t from_chunk_offset, std::int64_t chunks);

  std::mutex mutex_;
  std::condition_variable work_;  // jobs to take, or the end: the helpers wait for it
  std::condition_variable done_;  // no job left running: the caller waits for it
  std::vector<Job> jobs_;
  // Changed under the mutex; read without it by a thread that watches.
  std::atomic<int> queued_{0};   // jobs_.size()
  std::atomic<int> running_{0};  // jobs taken and not yet done
  std::atomic<bool> stopping_{false};
  bool started_ = false;
  host::ReadQueue* queue_ = nullptr;  // the caller's: each helper has its own
  std::vector<std::thread> threads_;
};

}  // namespace platform
