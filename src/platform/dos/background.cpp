#include "platform/dos/background.h"

namespace platform {
namespace {

void Do(HostFile file, bool flush) {
  if (flush) host::SyncData(file);  // the flush that counts is the program's own, which reports its errors
  host::CloseFile(file);
}

bool SameFile(HostFile a, HostFile b) {
  FileStamp sa, sb;
  return host::StampFile(a, sa) == 0 && host::StampFile(b, sb) == 0 && sa.device == sb.device &&
         sa.inode == sb.inode;
}

}  // namespace

Background::~Background() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  for (const Task& t : waiting_) Do(t.file, t.flush);  // the thread never started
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

void Background::CloseLater(HostFile file) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Start()) {
      waiting_.push_back({file, false});
      file = kNoFile;
    }
  }
  changed_.notify_all();
  if (file != kNoFile) Do(file, false);  // no thread to be had: here and now
}

void Background::FlushLater(HostFile file) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Task& t : waiting_) {
      if (t.flush && SameFile(t.file, file)) {
        host::CloseFile(file);
        return;
      }
    }
    if (!Start()) {
      host::CloseFile(file);  // no thread: the program's own flush does it all
      return;
    }
    waiting_.push_back({file, true});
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
    Do(task.file, task.flush);
    lock.lock();
    working_ = false;
    if (task.flush) --flushes_;
    changed_.notify_all();
  }
}

}  // namespace platform
