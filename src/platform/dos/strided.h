// Small reads that stride through a file (a record's first bytes, record
// after record), read ahead many at once. One read call each would wait on
// the system for every record. A window of reads ahead is cut into pieces,
// taken in order by the caller and a few threads beside it, which the kernel
// serves side by side: each thread hands a piece to the system in one queue
// of reads where the system has one (host::ReadQueue: io_uring) and one read
// at a time where it has none. The caller waits only for the piece that holds
// the chunk it reads, and uses it while the threads read the next ones.
// Where the pages are not in memory, the disk is asked for the next pieces
// before they are read, so that it serves many together.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dos/host_files.h"

namespace platform {

class StridedReader;

// The reads ahead of one handle: chunk k is `count` bytes at first + k x
// stride. The chunks are read while the caller goes on: a chunk's bytes are
// there once StridedReader::Wait for it has returned. A window is used by
// one thread, and never outlives the reader that reads it.
struct StridedWindow {
  std::int64_t first = 0;
  std::int64_t stride = 0;
  std::uint16_t count = 0;
  std::int64_t chunks = 0;        // chunks in the window
  std::vector<char> bytes;         // chunks x count
  std::vector<std::int32_t> got;   // bytes each chunk got, or minus the DOS error
  std::int64_t next_batch = 64;    // chunks the next window takes
  bool cold = false;               // the last chunks were not in memory

  StridedWindow() = default;
  ~StridedWindow();
  StridedWindow(const StridedWindow&) = delete;
  StridedWindow& operator=(const StridedWindow&) = delete;

  bool Holds(std::int64_t position, std::uint16_t n) const {
    return n == count && stride > 0 && position >= first && (position - first) % stride == 0 &&
           (position - first) / stride < chunks;
  }
  // Drops the chunks: those still being read are waited for.
  void Clear();

 private:
  friend class StridedReader;
  // A thread's own description of the file: threads reading through one
  // description all write its read-ahead state, and wait on each other for
  // it. Closed with the window: a file held open after the handle's close
  // would keep another program's lease from being granted.
  struct Description {
    HostFile file = kNoFile;
    bool tried = false;
  };
  HostFile DescriptionFor(std::size_t helper);
  // Stops the taking of pieces and waits for the helpers reading them.
  void Settle();
  void CloseDescriptions();

  StridedReader* reader_ = nullptr;  // set by the first window read
  HostFile file_ = kNoFile;          // the file the chunks are read from
  std::vector<Description> descriptions_;  // one for each helper, opened by the helper itself
  std::int64_t pieces_ = 0;
  std::unique_ptr<std::atomic<bool>[]> done_;  // each piece's chunks are read
  std::atomic<std::int64_t> next_piece_{0};     // the first piece not yet taken
  std::atomic<std::int64_t> advised_pieces_{0}; // the disk has been asked for the pieces before this one
  std::atomic<int> helping_{0};                 // helpers taking pieces (changed under the reader's mutex)
  std::atomic<bool> listed_{false};             // among the reader's windows with pieces to take (changed under the mutex)
  std::atomic<bool> waiting_{false};            // the caller waits (set under the reader's mutex)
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

  // Starts reading the chunks of `w` from the chunk at `position` on, as
  // many as the window takes next (up to `file_size`), in place of what it
  // held.
  void ReadAhead(HostFile file, std::int64_t position, std::int64_t file_size, StridedWindow& w);
  // Returns once chunk k of `w` is read, reading it itself where no helper
  // has begun to.
  void Wait(StridedWindow& w, std::int64_t k);

 private:
  friend struct StridedWindow;
  void Prepare();       // the caller's queue, at the first window
  void StartHelpers();  // the helpers and their queues, at the first window of many pieces
  // Starts again the helpers that have ended for want of work.
  void WakeResting();
  void Work(std::size_t helper);
  // Stops the taking of the window's pieces and waits for those being read.
  void Settle(StridedWindow& w);
  // The next piece of `w` to read, if it comes before `before`; or -1.
  static std::int64_t TakePiece(StridedWindow& w, std::int64_t before);
  void Unlist(StridedWindow& w);  // under the mutex
  void ReadPiece(host::ReadQueue*& queue, HostFile file, StridedWindow& w, std::int64_t piece);
  // Through the thread's queue while it has one; a queue that fails is
  // closed, and the thread reads one read at a time from then on.
  static void ReadChunks(host::ReadQueue*& queue, HostFile file, StridedWindow& w, std::int64_t from, std::int64_t to);
  static void Advise(HostFile file, const StridedWindow& w, std::int64_t from_piece, std::int64_t to_piece);

  std::mutex mutex_;
  std::condition_variable work_;  // every helper started, or the end: a new helper waits for it
  std::condition_variable done_;  // a piece read: the caller waits for it
  std::vector<StridedWindow*> windows_;  // with pieces left to take
  std::atomic<int> windows_listed_{0};   // windows_.size(), read by a thread that watches
  std::atomic<bool> stopping_{false};
  bool prepared_ = false;
  bool helpers_started_ = false;
  bool all_started_ = false;             // every helper has been started (under the mutex)
  int helpers_ = 0;                      // the helpers there will be
  // The caller's queue first, then one for each helper.
  std::vector<host::ReadQueue*> queues_;
  std::vector<std::thread> threads_;     // helper i is threads_[i - 1]
  std::vector<bool> resting_;            // each helper's: it has ended for want of work (under the mutex)
};

}  // namespace platform
