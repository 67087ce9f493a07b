// File work done away from the program's own thread, where the program need
// not wait for it:
// - the last close of a file that its rewritten copy has replaced: with no
//   name left, that close frees the file's blocks, which for a big file
//   takes a noticeable moment;
// - flushing a long copy to the disk while it is still being written, so
//   that the flush that must end before the copy takes a file's place finds
//   little left to do.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/dos/host_files.h"

namespace platform {

class Background {
 public:
  Background() = default;
  ~Background();  // all work given is done before it returns
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // Closes the file.
  void CloseLater(HostFile file);
  // Puts what was written to the file on the disk, then closes it (a
  // description of the file of its own, opened for this). A flush of the
  // same file still waiting makes this one needless.
  void FlushLater(HostFile file);
  // Returns once no flush is waiting or under way.
  void WaitFlushes();
  // Returns once all work given so far is done.
  void WaitAll();

 private:
  struct Task {
    HostFile file;
    bool flush;
  };
  void Work();
  bool Start();  // the thread runs; false when none can be had

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Task> waiting_;
  bool working_ = false;  // the thread is doing a task now
  int flushes_ = 0;       // flushes waiting or under way
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform
