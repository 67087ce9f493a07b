#include "platform/dos/strided.h"

#include <algorithm>

#include "platform/dos/host_clock.h"

namespace platform {
namespace {

constexpr std::int64_t kMostChunks = 1024;  // a window's most: the list's percentage moves between windows
// How long a thread that waits for the others (or for the next window)
// watches for them before it sleeps: windows come about every half
// millisecond while the list loads, and waking a sleeping thread can cost
// a good part of that.
constexpr std::int64_t kWatchForMicros = 2000;

// A short pause in a loop that watches memory.
void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Watches until `done` holds or the time is up; whether it held.
template <typename Done>
bool WatchFor(Done done) {
  const std::int64_t until = MonotonicMicros() + kWatchForMicros;
  for (int i = 0;; ++i) {
    if (done()) return true;
    if ((i & 63) == 63 && MonotonicMicros() >= until) return false;
    Relax();
  }
}

// Whether the chunk's bytes are in memory.
bool InMemory(HostFile file, const StridedWindow& w, std::int64_t k) {
  return host::InMemory(file, w.first + k * w.stride);
}

}  // namespace

StridedReader::~StridedReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
  host::CloseReadQueue(queue_);
}

void StridedReader::Start() {
  started_ = true;
  queue_ = host::OpenReadQueue();
  const unsigned cores = std::thread::hardware_concurrency();
  const int helpers = std::min<int>(kMostHelpers, cores > 1 ? static_cast<int>(cores) - 1 : 0);
  for (int i = 0; i < helpers; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (...) {
      break;  // fewer helpers: the caller reads the rest itself
    }
  }
}

void StridedReader::ReadChunks(host::ReadQueue*& queue, HostFile file, StridedWindow& w, std::int64_t from,
                               std::int64_t to) {
  if (queue != nullptr) {
    if (host::QueueStridedReads(*queue, file, w.bytes.data() + from * w.count, w.count, w.first + from * w.stride,
                                w.stride, to - from, w.got.data() + from))
      return;
    host::CloseReadQueue(queue);
    queue = nullptr;
  }
  for (std::int64_t k = from; k < to; ++k) {
    char* p = w.bytes.data() + k * w.count;
    std::int32_t got = 0;
    while (got < w.count) {
      std::size_t n = 0;
      if (std::uint16_t e = host::ReadAt(file, p + got, static_cast<std::size_t>(w.count - got),
                                         w.first + k * w.stride + got, n)) {
        got = -static_cast<std::int32_t>(e);
        break;
      }
      if (n == 0) break;
      got += static_cast<std::int32_t>(n);
    }
    w.got[static_cast<std::size_t>(k)] = got;
  }
}

void StridedReader::Advise(HostFile file, const StridedWindow& w, std::int64_t from, std::int64_t chunks) {
  for (std::int64_t k = 0; k < chunks; ++k) host::WillNeed(file, from + k * w.stride, w.count);
}

void StridedReader::ReadAhead(HostFile file, std::int64_t position, std::int64_t file_size, StridedWindow& w) {
  w.first = position;
  const std::int64_t in_file = position < file_size ? (file_size - position + w.stride - 1) / w.stride : 1;
  w.chunks = std::max<std::int64_t>(1, std::min({w.next_batch, kMostChunks, in_file}));
  w.next_batch = std::min(w.next_batch * 2, kMostChunks);
  w.bytes.resize(static_cast<std::size_t>(w.chunks * w.count));
  w.got.assign(static_cast<std::size_t>(w.chunks), 0);

  // Pages not in memory: the disk is asked for this window's and the next
  // one's at once, so that it serves them together while they are read.
  if (!w.cold) w.cold = !InMemory(file, w, 0) || !InMemory(file, w, w.chunks - 1);
  if (w.cold) {
    const std::int64_t end = std::min(position + (w.chunks + w.next_batch) * w.stride, file_size);
    std::int64_t from = std::max(w.advised_to, position);
    from = position + ((from - position + w.stride - 1) / w.stride) * w.stride;
    if (from < end) Advise(file, w, from, (end - from + w.stride - 1) / w.stride);
    w.advised_to = std::max(w.advised_to, end);
  }

  if (!started_) Start();
  const std::int64_t parts = static_cast<std::int64_t>(threads_.size()) + 1;
  const std::int64_t per = (w.chunks + parts - 1) / parts;
  std::unique_lock<std::mutex> lock(mutex_);
  for (std::int64_t from = per; from < w.chunks; from += per)
    jobs_.push_back(Job{file, &w, from, std::min(w.chunks, from + per)});
  queued_ = static_cast<int>(jobs_.size());
  const bool helped = !jobs_.empty();
  lock.unlock();
  if (helped) work_.notify_all();
  ReadChunks(queue_, file, w, 0, std::min(per, w.chunks));
  lock.lock();
  // The caller takes what no helper has taken yet, then waits for the rest.
  while (!jobs_.empty()) {
    Job job = jobs_.back();
    jobs_.pop_back();
    queued_ = static_cast<int>(jobs_.size());
    lock.unlock();
    ReadChunks(queue_, job.file, *job.window, job.from, job.to);
    lock.lock();
  }
  if (running_ != 0) {
    lock.unlock();
    WatchFor([this] { return running_.load(std::memory_order_acquire) == 0; });
    lock.lock();
  }
  done_.wait(lock, [this] { return running_ == 0; });
}

void StridedReader::Work() {
  host::ReadQueue* queue = host::OpenReadQueue();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!stopping_ && jobs_.empty()) {
      lock.unlock();
      WatchFor([this] { return queued_.load(std::memory_order_acquire) > 0 || stopping_.load(); });
      lock.lock();
    }
    work_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) break;
    Job job = jobs_.back();
    jobs_.pop_back();
    queued_ = static_cast<int>(jobs_.size());
    ++running_;
    lock.unlock();
    ReadChunks(queue, job.file, *job.window, job.from, job.to);
    lock.lock();
    if (--running_ == 0 && jobs_.empty()) done_.notify_one();
  }
  lock.unlock();
  host::CloseReadQueue(queue);
}

}  // namespace platform
