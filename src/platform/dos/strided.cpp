#include "platform/dos/strided.h"

#include <algorithm>

#include "platform/dos/host_clock.h"

namespace platform {
namespace {

constexpr std::int64_t kMostChunks = 32768;          // a window's most
constexpr std::int64_t kMostWindowBytes = 1 << 20;   // and its bytes' most
constexpr std::int64_t kPieceChunks = 64;            // a piece: what one thread reads at a time
constexpr std::int64_t kAdvisePiecesAhead = 32;      // pieces the disk is asked for ahead of the reading
// How long a thread that waits (for a piece, or for the next window) watches
// for it before it sleeps: pieces come every few tens of microseconds while
// the list loads, and waking a sleeping thread can cost more than that. A
// helper that has watched this long for the next window ends, its queue
// closed: the load is over, and a helper waiting on would only lengthen the
// end of the run.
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

// ---- The window -------------------------------------------------------------

StridedWindow::~StridedWindow() {
  Settle();
  CloseDescriptions();
}

void StridedWindow::Clear() {
  Settle();
  chunks = 0;
}

void StridedWindow::Settle() {
  // No helper can come to a window no longer listed.
  if (reader_ != nullptr && (listed_ || helping_ != 0)) reader_->Settle(*this);
  next_piece_ = pieces_;
}

HostFile StridedWindow::DescriptionFor(std::size_t helper) {
  Description& d = descriptions_[helper];
  if (!d.tried) {
    d.file = host::OwnDescription(file_);
    d.tried = true;
  }
  return d.file != kNoFile ? d.file : file_;
}

void StridedWindow::CloseDescriptions() {
  for (Description& d : descriptions_) {
    if (d.file != kNoFile) host::CloseFile(d.file);
    d = Description{};
  }
}

// ---- The reader -------------------------------------------------------------

StridedReader::~StridedReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  // Windows left with pieces to take are read no more.
  for (StridedWindow* w : windows_) {
    w->listed_ = false;
    w->next_piece_ = w->pieces_;
    w->reader_ = nullptr;
  }
  // Closed once no helper runs: unmapping a queue's memory interrupts every
  // thread of the process that is running.
  for (host::ReadQueue* queue : queues_) host::CloseReadQueue(queue);
}

void StridedReader::Prepare() {
  prepared_ = true;
  const unsigned cores = std::thread::hardware_concurrency();
  helpers_ = std::min<int>(kMostHelpers, cores > 1 ? static_cast<int>(cores) - 1 : 0);
  queues_.assign(static_cast<std::size_t>(helpers_) + 1, nullptr);
  resting_.assign(static_cast<std::size_t>(helpers_) + 1, false);
  queues_[0] = host::OpenReadQueue();
}

void StridedReader::StartHelpers() {
  helpers_started_ = true;
  // Every queue is opened, and every helper started, before the helpers
  // read: starting a thread, like mapping a queue's memory, holds up the
  // threads of the process that run.
  for (std::size_t i = 1; i < queues_.size(); ++i) queues_[i] = host::OpenReadQueue();
  for (int i = 1; i <= helpers_; ++i) {
    try {
      threads_.emplace_back([this, i] { Work(static_cast<std::size_t>(i)); });
    } catch (...) {
      break;  // fewer helpers: the others read the rest
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    all_started_ = true;
  }
  work_.notify_all();
}

void StridedReader::WakeResting() {
  std::vector<std::size_t> woken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 1; i < resting_.size(); ++i)
      if (resting_[i]) {
        resting_[i] = false;
        woken.push_back(i);
      }
  }
  for (std::size_t i : woken) {
    std::thread& t = threads_[i - 1];
    if (t.joinable()) t.join();  // it has ended, or is closing its queue
    if (queues_[i] == nullptr) queues_[i] = host::OpenReadQueue();
    try {
      t = std::thread([this, i] { Work(i); });
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      resting_[i] = true;  // it stays away: the others read the rest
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

void StridedReader::Advise(HostFile file, const StridedWindow& w, std::int64_t from_piece, std::int64_t to_piece) {
  const std::int64_t to = std::min(w.chunks, to_piece * kPieceChunks);
  for (std::int64_t k = from_piece * kPieceChunks; k < to; ++k)
    host::WillNeed(file, w.first + k * w.stride, w.count);
}

void StridedReader::ReadPiece(host::ReadQueue*& queue, HostFile file, StridedWindow& w, std::int64_t piece) {
  // Pages not in memory: the disk is asked for the next pieces too, so that
  // it serves them together while this one is read.
  if (w.cold) {
    const std::int64_t want = std::min(w.pieces_, piece + 1 + kAdvisePiecesAhead);
    std::int64_t had = w.advised_pieces_.load();
    while (had < want && !w.advised_pieces_.compare_exchange_weak(had, want)) {
    }
    if (had < want) Advise(file, w, std::max(had, piece), want);
  }
  const std::int64_t from = piece * kPieceChunks;
  ReadChunks(queue, file, w, from, std::min(w.chunks, from + kPieceChunks));
  w.done_[static_cast<std::size_t>(piece)].store(true);
  if (w.waiting_.load()) {
    { std::lock_guard<std::mutex> lock(mutex_); }
    done_.notify_all();
  }
}

void StridedReader::Unlist(StridedWindow& w) {
  if (!w.listed_) return;
  w.listed_ = false;
  windows_.erase(std::find(windows_.begin(), windows_.end(), &w));
  windows_listed_ = static_cast<int>(windows_.size());
}

std::int64_t StridedReader::TakePiece(StridedWindow& w, std::int64_t before) {
  std::int64_t piece = w.next_piece_.load();
  while (piece < std::min(before, w.pieces_) && !w.next_piece_.compare_exchange_weak(piece, piece + 1)) {
  }
  return piece < std::min(before, w.pieces_) ? piece : -1;
}

void StridedReader::ReadAhead(HostFile file, std::int64_t position, std::int64_t file_size, StridedWindow& w) {
  w.Settle();
  if (!prepared_) Prepare();
  if (w.file_ != file) {
    w.CloseDescriptions();
    w.file_ = file;
  }
  w.reader_ = this;
  w.descriptions_.resize(static_cast<std::size_t>(helpers_) + 1);

  w.first = position;
  const std::int64_t in_file = position < file_size ? (file_size - position + w.stride - 1) / w.stride : 1;
  const std::int64_t most = std::max<std::int64_t>(1, std::min(kMostChunks, kMostWindowBytes / std::max<std::int64_t>(1, w.count)));
  w.chunks = std::max<std::int64_t>(1, std::min({w.next_batch, most, in_file}));
  w.next_batch = most;
  w.bytes.resize(static_cast<std::size_t>(w.chunks * w.count));
  w.got.assign(static_cast<std::size_t>(w.chunks), 0);
  w.pieces_ = (w.chunks + kPieceChunks - 1) / kPieceChunks;
  w.done_ = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(w.pieces_));
  w.next_piece_ = 0;
  w.advised_pieces_ = 0;
  if (!w.cold) w.cold = !InMemory(file, w, 0) || !InMemory(file, w, w.chunks - 1);

  // A single piece the caller reads itself; more are offered to the helpers,
  // started at the first window that has more.
  if (w.pieces_ > 1 && helpers_ > 0) {
    if (!helpers_started_) StartHelpers();
    WakeResting();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      w.listed_ = true;
      windows_.push_back(&w);
      windows_listed_ = static_cast<int>(windows_.size());
    }
  }
}

void StridedReader::Wait(StridedWindow& w, std::int64_t k) {
  const std::int64_t piece = k / kPieceChunks;
  std::atomic<bool>& done = w.done_[static_cast<std::size_t>(piece)];
  while (!done.load(std::memory_order_acquire)) {
    // Not taken yet: the caller reads it (and any before it) itself.
    if (const std::int64_t mine = TakePiece(w, piece + 1); mine >= 0) {
      ReadPiece(queues_[0], w.file_, w, mine);
      continue;
    }
    // A helper reads it.
    if (WatchFor([&] { return done.load(std::memory_order_acquire); })) break;
    std::unique_lock<std::mutex> lock(mutex_);
    w.waiting_ = true;
    done_.wait(lock, [&] { return done.load(); });
    w.waiting_ = false;
  }
}

void StridedReader::Settle(StridedWindow& w) {
  std::unique_lock<std::mutex> lock(mutex_);
  Unlist(w);
  w.next_piece_ = w.pieces_;  // nothing more is taken
  if (w.helping_ == 0) return;
  lock.unlock();
  if (WatchFor([&] { return w.helping_.load(std::memory_order_acquire) == 0; })) return;
  lock.lock();
  w.waiting_ = true;
  done_.wait(lock, [&] { return w.helping_ == 0; });
  w.waiting_ = false;
}

void StridedReader::Work(std::size_t helper) {
  host::ReadQueue*& queue = queues_[helper];
  std::unique_lock<std::mutex> lock(mutex_);
  // Nothing is watched for while the caller starts the other helpers.
  work_.wait(lock, [this] { return all_started_ || stopping_; });
  for (;;) {
    if (!stopping_ && windows_.empty()) {
      lock.unlock();
      WatchFor([this] { return windows_listed_.load(std::memory_order_acquire) > 0 || stopping_.load(); });
      lock.lock();
      if (!stopping_ && windows_.empty()) {
        resting_[helper] = true;
        break;
      }
    }
    if (stopping_) break;
    // The helper takes the window's pieces one after the other until none
    // is left, then goes on to the next window.
    StridedWindow& w = *windows_.front();
    ++w.helping_;
    lock.unlock();
    const HostFile own = w.DescriptionFor(helper);
    for (std::int64_t piece; (piece = TakePiece(w, w.pieces_)) >= 0;) ReadPiece(queue, own, w, piece);
    lock.lock();
    Unlist(w);
    // The window may go as soon as no helper reads it: it is not touched
    // after that.
    const bool wake = w.waiting_;
    --w.helping_;
    if (wake) done_.notify_all();
  }
  if (resting_[helper]) {
    lock.unlock();
    host::CloseReadQueue(queue);
    queue = nullptr;
  }
}

}  // namespace platform
