// Many small reads handed to the kernel with one system call: Linux's
// io_uring, through its own system calls and <linux/io_uring.h>. A queue is
// refused where the kernel has none or will not give one (seccomp, the
// io_uring_disabled sysctl, a kernel before 5.6 that cannot read through it),
// and the caller then reads one read at a time.
#include "platform/posix/read_queue_hook.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/dos/host_files.h"
#include "platform/posix/host_errors.h"

#if __has_include(<linux/io_uring.h>) && defined(__NR_io_uring_setup)
#include <linux/io_uring.h>
#define VARNEK_IO_URING 1
#endif

namespace platform::host {

std::atomic<bool> refuse_read_queues_for_tests{false};
int (*before_submission_for_tests)() = nullptr;
std::atomic<std::int64_t> queued_reads_for_tests{0};

#ifdef VARNEK_IO_URING

namespace {

constexpr unsigned kQueueDepth = 256;            // reads in flight at most
constexpr std::size_t kBounceBytes = 64 * 1024;  // what those reads land in
constexpr int kMostIdleRetries = 100;            // a kernel short of memory, nothing in flight

int Setup(unsigned entries, io_uring_params& p) {
  return static_cast<int>(::syscall(__NR_io_uring_setup, entries, &p));
}

int Enter(int ring, unsigned submit, unsigned wait) {
  return static_cast<int>(::syscall(__NR_io_uring_enter, ring, submit, wait, IORING_ENTER_GETEVENTS, nullptr, 0));
}

// Whether the ring can read (IORING_OP_READ came with Linux 5.6, with the
// probe that says so).
bool ReadsThrough(int ring) {
  constexpr unsigned kOps = IORING_OP_READ + 1;
  alignas(io_uring_probe) char room[sizeof(io_uring_probe) + kOps * sizeof(io_uring_probe_op)] = {};
  auto* probe = reinterpret_cast<io_uring_probe*>(room);
  if (::syscall(__NR_io_uring_register, ring, IORING_REGISTER_PROBE, probe, kOps) < 0) return false;
  const auto* ops = reinterpret_cast<const io_uring_probe_op*>(room + sizeof(io_uring_probe));
  return probe->last_op >= IORING_OP_READ && (ops[IORING_OP_READ].flags & IO_URING_OP_SUPPORTED) != 0;
}

unsigned Load(const unsigned* at) { return __atomic_load_n(at, __ATOMIC_ACQUIRE); }
void Store(unsigned* at, unsigned value) { __atomic_store_n(at, value, __ATOMIC_RELEASE); }

}  // namespace

// One ring and what its reads land in. Each read in flight has a slot of
// the bounce buffer of its own, never the caller's memory: should the ring
// fail while the kernel still holds reads, the queue is kept whole until the
// process ends (`abandoned`), so that nothing the caller keeps, nor memory
// given back, is written behind its back.
struct ReadQueue {
  int ring = -1;
  void* rings = MAP_FAILED;
  std::size_t rings_size = 0;
  io_uring_sqe* sqes = static_cast<io_uring_sqe*>(MAP_FAILED);
  std::size_t sqes_size = 0;
  unsigned entries = 0;
  unsigned* sq_head = nullptr;
  unsigned* sq_tail = nullptr;
  unsigned sq_mask = 0;
  unsigned* cq_head = nullptr;
  unsigned* cq_tail = nullptr;
  unsigned cq_mask = 0;
  io_uring_cqe* cqes = nullptr;
  std::vector<char> bounce;
  std::vector<std::uint32_t> free_slots;
  std::vector<std::int64_t> slot_chunk;  // the chunk each slot's read is for
  std::vector<std::int64_t> again;       // chunks to read on (a short read) or again (EAGAIN)
  bool abandoned = false;

  ~ReadQueue() {
    if (sqes != MAP_FAILED) ::munmap(sqes, sqes_size);
    if (rings != MAP_FAILED) ::munmap(rings, rings_size);
    if (ring >= 0) ::close(ring);
  }

  bool Open() {
    io_uring_params p{};
    p.flags = IORING_SETUP_COOP_TASKRUN;  // no interrupt of the task for completions: it waits for them itself
    ring = Setup(kQueueDepth, p);
    if (ring < 0 && errno == EINVAL) {  // before Linux 5.19
      p = io_uring_params{};
      ring = Setup(kQueueDepth, p);
    }
    if (ring < 0 || !(p.features & IORING_FEAT_SINGLE_MMAP) || !ReadsThrough(ring)) return false;
    rings_size = std::max(p.sq_off.array + p.sq_entries * sizeof(unsigned),
                          p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe));
    rings = ::mmap(nullptr, rings_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring, IORING_OFF_SQ_RING);
    if (rings == MAP_FAILED) return false;
    sqes_size = p.sq_entries * sizeof(io_uring_sqe);
    sqes = static_cast<io_uring_sqe*>(
        ::mmap(nullptr, sqes_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring, IORING_OFF_SQES));
    if (sqes == MAP_FAILED) return false;
    char* base = static_cast<char*>(rings);
    entries = p.sq_entries;
    sq_head = reinterpret_cast<unsigned*>(base + p.sq_off.head);
    sq_tail = reinterpret_cast<unsigned*>(base + p.sq_off.tail);
    sq_mask = *reinterpret_cast<unsigned*>(base + p.sq_off.ring_mask);
    auto* sq_array = reinterpret_cast<unsigned*>(base + p.sq_off.array);
    for (unsigned i = 0; i < entries; ++i) sq_array[i] = i;  // slot i of the ring is entry i
    cq_head = reinterpret_cast<unsigned*>(base + p.cq_off.head);
    cq_tail = reinterpret_cast<unsigned*>(base + p.cq_off.tail);
    cq_mask = *reinterpret_cast<unsigned*>(base + p.cq_off.ring_mask);
    cqes = reinterpret_cast<io_uring_cqe*>(base + p.cq_off.cqes);
    return true;
  }
};

ReadQueue* OpenReadQueue() {
  if (refuse_read_queues_for_tests.load()) return nullptr;
  auto* queue = new ReadQueue;
  if (queue->Open()) return queue;
  delete queue;
  return nullptr;
}

namespace {

// The queues that failed with reads still in the kernel's hands.
void KeepAbandoned(ReadQueue* queue) {
  static std::mutex mutex;
  static std::vector<ReadQueue*> kept;
  std::lock_guard<std::mutex> lock(mutex);
  kept.push_back(queue);
}

}  // namespace

void CloseReadQueue(ReadQueue* queue) {
  if (queue != nullptr && queue->abandoned) return KeepAbandoned(queue);
  delete queue;
}

namespace {

// The reads of one call: chunk k is `count` bytes at at + k x stride, read
// into buffer + k x count, with what it got (or minus the DOS error) in
// got[k].
struct Chunks {
  int fd;
  char* buffer;
  std::uint32_t count;
  std::int64_t at;
  std::int64_t stride;
  std::int32_t* got;
};

// Puts the read of chunk k (from what it got so far on) into the ring.
void Queue(ReadQueue& q, const Chunks& c, std::int64_t k, unsigned& tail) {
  const std::uint32_t slot = q.free_slots.back();
  q.free_slots.pop_back();
  q.slot_chunk[slot] = k;
  const std::int32_t done = c.got[k];
  io_uring_sqe& e = q.sqes[tail & q.sq_mask];
  std::memset(&e, 0, sizeof(e));
  e.opcode = IORING_OP_READ;
  e.fd = c.fd;
  e.addr = reinterpret_cast<std::uintptr_t>(q.bounce.data() + static_cast<std::size_t>(slot) * c.count);
  e.len = c.count - static_cast<std::uint32_t>(done);
  e.off = static_cast<std::uint64_t>(c.at + k * c.stride + done);
  e.user_data = slot;
  ++tail;
}

// Takes a completion: the bytes to the chunk, a short read on from where
// it ended, an error as the DOS error a read would give.
void Take(ReadQueue& q, const Chunks& c, const io_uring_cqe& e) {
  const auto slot = static_cast<std::uint32_t>(e.user_data);
  const std::int64_t k = q.slot_chunk[slot];
  q.free_slots.push_back(slot);
  if (e.res == -EAGAIN || e.res == -EINTR) {
    q.again.push_back(k);
  } else if (e.res < 0) {
    c.got[k] = -static_cast<std::int32_t>(ReadWriteError(-e.res));
  } else if (e.res > 0) {
    std::memcpy(c.buffer + k * c.count + c.got[k], q.bounce.data() + static_cast<std::size_t>(slot) * c.count,
                static_cast<std::size_t>(e.res));
    c.got[k] += e.res;
    if (c.got[k] < static_cast<std::int32_t>(c.count)) q.again.push_back(k);
  }
}

void TakeCompleted(ReadQueue& q, const Chunks& c, unsigned& in_flight) {
  unsigned head = *q.cq_head;
  const unsigned end = Load(q.cq_tail);
  for (; head != end; ++head, --in_flight) Take(q, c, q.cqes[head & q.cq_mask]);
  Store(q.cq_head, head);
}

// False when the system call fails in a way no retry mends; EINTR, and a
// kernel short of memory for a moment, are retried.
bool Submit(ReadQueue& q, unsigned in_flight, int& idle_retries) {
  for (;;) {
    const unsigned waiting = *q.sq_tail - Load(q.sq_head);  // entries the kernel has not taken yet
    const int failing = before_submission_for_tests != nullptr ? before_submission_for_tests() : 0;
    const int r = failing != 0 ? (errno = failing, -1) : Enter(q.ring, waiting, 1);
    if (r >= 0) return true;
    if (errno == EINTR) continue;
    if ((errno == EAGAIN || errno == EBUSY) && (in_flight > waiting || ++idle_retries < kMostIdleRetries)) {
      if (in_flight > waiting) return true;  // completions are due: take them, then submit again
      continue;
    }
    return false;
  }
}

}  // namespace

bool QueueStridedReads(ReadQueue& q, HostFile f, char* buffer, std::uint16_t count, std::int64_t at,
                       std::int64_t stride, std::int64_t chunks, std::int32_t* got) {
  if (count == 0) {
    for (std::int64_t k = 0; k < chunks; ++k) got[k] = 0;
    return true;
  }
  const Chunks c{static_cast<int>(f), buffer, count, at, stride, got};
  const auto depth =
      static_cast<unsigned>(std::min<std::size_t>(q.entries, std::max<std::size_t>(1, kBounceBytes / count)));
  q.bounce.resize(static_cast<std::size_t>(depth) * count);
  q.free_slots.clear();
  for (unsigned s = depth; s > 0; --s) q.free_slots.push_back(s - 1);
  q.slot_chunk.assign(depth, 0);
  q.again.clear();
  for (std::int64_t k = 0; k < chunks; ++k) got[k] = 0;

  std::int64_t next = 0;
  unsigned in_flight = 0;
  int idle_retries = 0;
  for (;;) {
    unsigned tail = *q.sq_tail;
    while (in_flight < depth && (!q.again.empty() || next < chunks)) {
      std::int64_t k = next;
      if (!q.again.empty()) {
        k = q.again.back();
        q.again.pop_back();
      } else {
        ++next;
      }
      Queue(q, c, k, tail);
      ++in_flight;
    }
    Store(q.sq_tail, tail);
    if (in_flight == 0) break;
    const bool submitted = Submit(q, in_flight, idle_retries);
    TakeCompleted(q, c, in_flight);
    if (!submitted) {
      // The caller reads every chunk again by itself. Reads the kernel has
      // taken and not yet completed could still land in the bounce buffer.
      q.abandoned = in_flight > *q.sq_tail - Load(q.sq_head);
      return false;
    }
  }
  queued_reads_for_tests.fetch_add(chunks, std::memory_order_relaxed);
  return true;
}

#else  // no io_uring in this build's headers

struct ReadQueue {};

ReadQueue* OpenReadQueue() { return nullptr; }
void CloseReadQueue(ReadQueue* queue) { delete queue; }
bool QueueStridedReads(ReadQueue&, HostFile, char*, std::uint16_t, std::int64_t, std::int64_t, std::int64_t,
                       std::int32_t*) {
  return false;
}

#endif

}  // namespace platform::host
