#include "platform/dos/background.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

void Do(int fd, bool flush) {
  if (flush) ::fdatasync(fd);  // the flush that counts is the program's own, which reports its errors
  ::close(fd);
}

bool SameFile(int a, int b) {
  struct stat sa, sb;
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

Background::~Background() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  for (const Task& t : waiting_) Do(t.fd, t.flush);  // the thread never started
}

bool Background::Start() {
  if (thread_.joinable()) return true;
  try {
    thread_ = std::thread([this] { Work(); });
    return true;
  } catch (...) {
    return false;
  }
}

void Background::CloseLater(int fd) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Start()) {
      waiting_.push_back({fd, false});
      fd = -1;
    }
  }
  changed_.notify_all();
  if (fd >= 0) Do(fd, false);  // no thread to be had: here and now
}

void Background::FlushLater(int fd) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Task& t : waiting_) {
      if (t.flush && SameFile(t.fd, fd)) {
        ::close(fd);
        return;
      }
    }
    if (!Start()) {
      ::close(fd);  // no thread: the program's own flush does it all
      return;
    }
    waiting_.push_back({fd, true});
    ++flushes_;
  }
  changed_.notify_all();
}

void Background::WaitFlushes() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return flushes_ == 0; });
}

void Background::WaitAll() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.empty() && !working_; });
}

void Background::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopping, nothing left
    const Task task = waiting_.front();
    waiting_.pop_front();
    working_ = true;
    lock.unlock();
    Do(task.fd, task.flush);
    lock.lock();
    working_ = false;
    if (task.flush) --flushes_;
    changed_.notify_all();
  }
}

}  // namespace platform
