#include "platform/dos/dos.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace platform::dos {
namespace {

std::map<std::string, std::string> ProcessEnvironment() {
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    std::size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return env;
}

std::string AbsoluteDirectory(const std::string& dir) {
  char buf[PATH_MAX];
  if (::realpath(dir.c_str(), buf)) return buf;
  return dir;
}

}  // namespace

void Start(DosState& s, const std::string& directory,
           const std::optional<std::map<std::string, std::string>>& environment, std::uint8_t major,
           std::uint8_t minor, const std::optional<std::array<int, 3>>& standard_handles) {
  s.cwd = AbsoluteDirectory(directory);
  s.env = environment ? *environment : ProcessEnvironment();
  s.version_major = major;
  s.version_minor = minor;
  for (int i = 0; i < kFirstFileHandle; ++i) {
    s.handles[i].used = true;
    s.handles[i].device = i < 3 ? Device::Con : Device::Nul;
  }
  if (standard_handles) {
    for (int i = 0; i < 3; ++i) {
      s.handles[i].device = Device::None;
      s.handles[i].fd = (*standard_handles)[static_cast<std::size_t>(i)];
      s.handles[i].stream = true;
    }
  }
}

// A fault injected by a test for this function: consumed and returned.
std::uint16_t TakeFault(DosState& s, std::uint8_t function) {
  for (auto it = s.faults.begin(); it != s.faults.end(); ++it) {
    if (it->function != function) continue;
    std::uint16_t error = it->error;
    if (--it->times <= 0) s.faults.erase(it);
    return error;
  }
  return 0;
}

ResolvedName Resolve(DosState& s, std::string_view name) {
  return ResolveDosName(name, s.cwd, s.env);
}

OpenHandle* Lookup(DosState& s, std::uint16_t handle) {
  if (handle >= kMaxHandles || !s.handles[handle].used) return nullptr;
  return &s.handles[handle];
}

FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return stamp;
}

namespace {

std::uint16_t Allocate(DosState& s, OpenHandle h, std::uint16_t& handle) {
  for (int i = kFirstFileHandle; i < kMaxHandles; ++i) {
    if (!s.handles[i].used) {
      h.used = true;
      h.background = &s.background;
      s.handles[i] = std::move(h);
      handle = static_cast<std::uint16_t>(i);
      return 0;
    }
  }
  if (h.fd >= 0) ::close(h.fd);
  return doserr::kTooManyOpenFiles;
}

}  // namespace

// A file that nobody may write is read-only, as with DOS's read-only
// attribute: it refuses write access to every user, root included.
bool Writable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::access(path.c_str(), W_OK) == 0;
}

namespace {

// Small reads that stride through a file (a record's first bytes, record
// after record): the third read at the same stride starts reading ahead.
bool StridedRead(OpenHandle& h, std::uint16_t count) {
  constexpr std::int64_t kMinStride = 4096;
  std::int64_t step = h.position - h.last_read;
  bool strided = h.last_read >= 0 && step == h.stride && step >= kMinStride;
  h.stride = h.last_read >= 0 ? step : 0;
  h.last_read = h.position;
  return strided && count < kMinStride;
}

// Serves a strided read from the reads ahead, reading the next ones first
// when it is not among them.
std::uint16_t ReadStrided(DosState& s, OpenHandle& h, char* p, std::uint16_t count, std::uint16_t& got) {
  StridedWindow& w = h.strided;
  if (!w.Holds(h.position, count)) {
    if (w.stride != h.stride || w.count != count) {
      w = StridedWindow{};
      w.stride = h.stride;
      w.count = count;
    }
    struct stat st;
    if (::fstat(h.fd, &st) != 0) return DosErrorFromErrno(errno);
    s.strided_reader.ReadAhead(h.fd, h.position, st.st_size, w);
  }
  const std::int32_t n = w.got[static_cast<std::size_t>((h.position - w.first) / w.stride)];
  if (n < 0) return -n == EBADF ? doserr::kAccessDenied : DosErrorFromErrno(-n);
  std::memcpy(p, w.bytes.data() + (h.position - w.first) / w.stride * w.count, static_cast<std::size_t>(n));
  got = static_cast<std::uint16_t>(n);
  h.position += n;
  h.sequential_end = h.position;
  return 0;
}

// Small reads one after the other wait for a system call each; one read of
// 64 KiB ahead serves them. Anything written through the handle drops it.
bool ReadSmallInSequence(OpenHandle& h, char* p, std::uint16_t count, std::uint16_t& got,
                         std::uint16_t& error) {
  constexpr std::size_t kReadAhead = 64 * 1024;
  constexpr std::uint16_t kSmallRead = 4096;
  if (count >= kSmallRead) return false;
  std::int64_t end = h.read_ahead_at + static_cast<std::int64_t>(h.read_ahead.size());
  bool inside = h.position >= h.read_ahead_at && h.position + count <= end;
  if (!inside) {
    if (h.position != h.sequential_end) return false;
    h.read_ahead.resize(kReadAhead);
    ssize_t n;
    do n = ::pread(h.fd, h.read_ahead.data(), kReadAhead, h.position);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      h.read_ahead.clear();
      error = errno == EBADF ? doserr::kAccessDenied : DosErrorFromErrno(errno);
      return true;
    }
    h.read_ahead.resize(static_cast<std::size_t>(n));
    h.read_ahead_at = h.position;
  }
  std::int64_t available = h.read_ahead_at + static_cast<std::int64_t>(h.read_ahead.size()) - h.position;
  auto take = static_cast<std::uint16_t>(std::min<std::int64_t>(count, available));
  std::memcpy(p, h.read_ahead.data() + (h.position - h.read_ahead_at), take);
  got = take;
  h.position += take;
  h.sequential_end = h.position;
  return true;
}

// A file written on and on (a copy) has its pages sent to the disk every
// 8 MiB while the writing goes on, without waiting for them, and every
// 64 MiB it is flushed on the background thread (a disk may keep written
// pages in a cache of its own until it is told to flush): the commit at the
// end then finds little left to do.
void StartWriteback(OpenHandle& h) {
  constexpr std::int64_t kWritebackStep = 8 << 20;
  constexpr std::int64_t kFlushStep = 64 << 20;
  if (!h.writable) return;  // a handle opened to read has nothing to write out
  if (h.position < h.writeback_from || h.position - h.writeback_from < kWritebackStep) return;
  ::sync_file_range(h.fd, h.writeback_from, h.position - h.writeback_from, SYNC_FILE_RANGE_WRITE);
  h.writeback_from = h.position;
  if (h.position < h.flushed_from || h.position - h.flushed_from < kFlushStep) return;
  h.flushed_from = h.position;
  // A description of the file of its own, not a duplicate: a write error
  // that its flush meets is then still reported to the program's commit.
  if (h.background == nullptr) return;
  int own = ::open(("/proc/self/fd/" + std::to_string(h.fd)).c_str(), O_RDONLY | O_CLOEXEC);
  if (own >= 0) h.background->FlushLater(own);
}

}  // namespace

// Writes what small writes gathered. A disk that takes fewer bytes than
// asked is full.
std::uint16_t FlushWrites(OpenHandle& h) {
  std::size_t done = 0;
  std::uint16_t error = 0;
  while (done < h.write_behind.size()) {
    ssize_t n = ::pwrite(h.fd, h.write_behind.data() + done, h.write_behind.size() - done,
                         h.write_behind_at + static_cast<std::int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno == EBADF ? doserr::kAccessDenied : DosErrorFromErrno(errno);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  h.write_behind.clear();
  StartWriteback(h);
  return error;
}

namespace {

constexpr std::size_t kGather = 64 * 1024;

// Gathered writes reach the disk later than the write that made them: a
// disk that could not take them would fail a later operation. They are
// gathered only while the disk has ample room; near full, each write goes
// out at once and a short one is seen at that write. So do writes to
// anything but a plain file, whose room cannot be known.
bool RoomToGather(const OpenHandle& h) {
  constexpr std::uint64_t kAmple = 4 * kGather;
  struct stat st;
  if (::fstat(h.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  struct statvfs fs;
  if (::fstatvfs(h.fd, &fs) != 0) return false;
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize >= kAmple;
}

// Small writes one after the other each cost a system call; gathered into
// 64 KiB they cost one. Returns false when the write is not such a one.
bool GatherSmallWrite(OpenHandle& h, const char* p, std::uint16_t count, std::uint16_t& error) {
  constexpr std::uint16_t kSmallWrite = 4096;
  bool follows = h.write_behind_at + static_cast<std::int64_t>(h.write_behind.size()) == h.position;
  if (!h.write_behind.empty() && (!follows || count >= kSmallWrite)) {
    error = FlushWrites(h);
    if (error) return true;
  }
  if (count >= kSmallWrite) return false;
  if (h.write_behind.empty() && !RoomToGather(h)) return false;
  if (h.write_behind.empty()) h.write_behind_at = h.position;
  h.write_behind.insert(h.write_behind.end(), p, p + count);
  h.position += count;
  if (h.write_behind.size() >= kGather) error = FlushWrites(h);
  return true;
}

}  // namespace

std::uint16_t Open(DosState& s, std::string_view name, std::uint8_t mode, std::uint16_t& handle) {
  if (std::uint16_t f = TakeFault(s, 0x3D)) return f;
  ResolvedName r = Resolve(s, name);
  if (r.error) return r.error;
  if (r.device == Device::Con) s.console.con.Reset();  // each open starts the console device afresh
  if (r.device != Device::None) return Allocate(s, OpenHandle{true, -1, r.device, {}}, handle);
  int flags;
  switch (mode & 7) {
    case 0: flags = O_RDONLY; break;
    case 1: flags = O_WRONLY; break;
    case 2: flags = O_RDWR; break;
    default: return doserr::kInvalidAccessCode;
  }
  if (!r.exists) return doserr::kFileNotFound;
  struct stat st;
  if (::stat(r.host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return doserr::kAccessDenied;
  if (flags != O_RDONLY && !Writable(r.host_path)) return doserr::kAccessDenied;
  int fd = ::open(r.host_path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  return Allocate(s, OpenHandle{true, fd, Device::None, r.host_path, flags != O_RDONLY}, handle);
}

std::uint16_t Create(DosState& s, std::string_view name, std::uint16_t& handle) {
  if (std::uint16_t f = TakeFault(s, 0x3C)) return f;
  ResolvedName r = Resolve(s, name);
  if (r.error) return r.error;
  if (r.device == Device::Con) s.console.con.Reset();  // each open starts the console device afresh
  if (r.device != Device::None) return Allocate(s, OpenHandle{true, -1, r.device, {}}, handle);
  mode_t perms = 0666;
  if (r.exists) {
    struct stat st;
    if (::lstat(r.host_path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return doserr::kAccessDenied;
      // A file that may not be written may not be replaced either.
      if (!S_ISLNK(st.st_mode) && !Writable(r.host_path)) return doserr::kAccessDenied;
      if (S_ISREG(st.st_mode)) perms = st.st_mode & 07777;
    }
    // Removed and made anew: never written through a link into another file.
    if (::unlink(r.host_path.c_str()) != 0) return DosErrorFromErrno(errno);
  }
  int fd = ::open(r.host_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, perms);
  if (fd < 0) return DosErrorFromErrno(errno);
  if (r.exists) ::fchmod(fd, perms);
  return Allocate(s, OpenHandle{true, fd, Device::None, r.host_path}, handle);
}

std::uint16_t Close(DosState& s, std::uint16_t handle) {
  if (std::uint16_t f = TakeFault(s, 0x3E)) return f;
  OpenHandle* h = Lookup(s, handle);
  if (!h) return doserr::kInvalidHandle;
  if (handle < kFirstFileHandle) return 0;  // the standard handles stay
  std::uint16_t flushed = FlushWrites(*h);
  int fd = h->fd;
  *h = OpenHandle{};
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return DosErrorFromErrno(errno);
  return flushed;
}

std::uint16_t CloseReplaced(DosState& s, std::uint16_t handle) {
  OpenHandle* h = Lookup(s, handle);
  if (!h) return doserr::kInvalidHandle;
  if (handle < kFirstFileHandle) return 0;
  std::uint16_t flushed = FlushWrites(*h);
  int fd = h->fd;
  *h = OpenHandle{};
  if (fd >= 0) s.background.CloseLater(fd);
  return flushed;
}

std::uint16_t Read(DosState& s, std::uint16_t handle, void* buffer, std::uint16_t count, std::uint16_t& got) {
  got = 0;
  if (std::uint16_t f = TakeFault(s, 0x3F)) return f;
  OpenHandle* h = Lookup(s, handle);
  if (!h) return doserr::kInvalidHandle;
  if (h->stream) return StreamRead(*h, buffer, count, got);
  if (std::uint16_t e = FlushWrites(*h)) return e;
  if (h->device != Device::None) return 0;  // devices have nothing to read
  auto* p = static_cast<char*>(buffer);
  std::uint16_t error = 0;
  if (ReadSmallInSequence(*h, p, count, got, error)) return error;
  if (StridedRead(*h, count)) return ReadStrided(s, *h, p, count, got);
  while (got < count) {
    ssize_t n = ::pread(h->fd, p + got, count - got, h->position);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EBADF ? doserr::kAccessDenied : DosErrorFromErrno(errno);
    if (n == 0) break;
    got = static_cast<std::uint16_t>(got + n);
    h->position += n;
  }
  h->sequential_end = h->position;
  return 0;
}

std::uint16_t Write(DosState& s, std::uint16_t handle, const void* buffer, std::uint16_t count,
                    std::uint16_t& written) {
  written = 0;
  if (std::uint16_t f = TakeFault(s, 0x40)) return f;
  OpenHandle* h = Lookup(s, handle);
  if (!h) return doserr::kInvalidHandle;
  if (h->stream) return StreamWrite(*h, buffer, count, written);
  if (h->device == Device::Con) {
    s.console.con.Write(s.console, static_cast<const std::uint8_t*>(buffer), count);
    written = count;
    return 0;
  }
  if (h->device == Device::Nul) {
    written = count;
    return 0;
  }
  if (!h->writable) return doserr::kAccessDenied;  // the handle was opened to read
  h->read_ahead.clear();
  h->strided.Clear();
  if (count > 0) {
    std::uint16_t error = 0;
    if (GatherSmallWrite(*h, static_cast<const char*>(buffer), count, error)) {
      if (!error) written = count;
      return error;
    }
  } else if (std::uint16_t e = FlushWrites(*h)) {
    return e;
  }
  if (count == 0) {  // sets the file's end at the current position
    if (::ftruncate(h->fd, h->position) != 0) return DosErrorFromErrno(errno);
    return 0;
  }
  auto* p = static_cast<const char*>(buffer);
  while (written < count) {
    ssize_t n = ::pwrite(h->fd, p + written, count - written, h->position);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A full disk stores fewer bytes than asked, without an error.
      if (errno == ENOSPC || errno == EDQUOT) return 0;
      return errno == EBADF ? doserr::kAccessDenied : DosErrorFromErrno(errno);
    }
    written = static_cast<std::uint16_t>(written + n);
    h->position += n;
  }
  StartWriteback(*h);
  return 0;
}

namespace {

// Whether copy_file_range's error means that this pair of files cannot be
// copied inside the kernel (another filesystem, a filesystem or a kind of
// file without it), so that the copy has to go through memory instead.
bool CopyRefused(int err) {
  return err == EXDEV || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS || err == EBADF ||
         err == ETXTBSY || err == EPERM;
}

// Copies through memory what the kernel would not copy itself, or would
// copy slower: where the two positions lie differently within their pages.
std::uint16_t CopyThroughMemory(OpenHandle& from, OpenHandle& to, std::int64_t bytes, std::int64_t& copied,
                                bool& short_write, std::vector<char>& chunk) {
  constexpr std::size_t kChunk = 1 << 20;
  chunk.resize(std::max(chunk.size(), static_cast<std::size_t>(std::min<std::int64_t>(bytes - copied, kChunk))));
  while (copied < bytes) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(bytes - copied, kChunk));
    ssize_t n = ::pread(from.fd, chunk.data(), want, from.position);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EBADF ? doserr::kAccessDenied : DosErrorFromErrno(errno);
    if (n == 0) return 0;  // the source ends here
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::pwrite(to.fd, chunk.data() + done, static_cast<std::size_t>(n - done), to.position);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && (errno == ENOSPC || errno == EDQUOT)) {
        short_write = true;
        return 0;
      }
      if (w < 0) return errno == EBADF ? doserr::kAccessDenied : DosErrorFromErrno(errno);
      done += w;
      to.position += w;
      from.position += w;
      copied += w;
    }
  }
  return 0;
}

}  // namespace

std::uint16_t CopyRange(DosState& s, std::uint16_t from_handle, std::uint16_t to_handle, std::int64_t bytes,
                        std::int64_t& copied, bool& short_write) {
  copied = 0;
  short_write = false;
  OpenHandle* from = Lookup(s, from_handle);
  OpenHandle* to = Lookup(s, to_handle);
  if (!from || !to || from->fd < 0 || to->fd < 0 || from == to) return doserr::kInvalidHandle;
  if (!to->writable) return doserr::kAccessDenied;
  if (std::uint16_t e = FlushWrites(*from)) return e;
  if (std::uint16_t e = FlushWrites(*to)) return e;
  to->read_ahead.clear();
  to->strided.Clear();
  // The kernel moves whole pages quickly; a copy that shifts the bytes
  // within their pages (a record left out) goes faster through memory.
  constexpr std::int64_t kPage = 4096;
  bool in_kernel = from->position % kPage == to->position % kPage;
  std::uint16_t error = 0;
  while (in_kernel && copied < bytes) {
    // A test's fault: 1 (invalid function) stands for a filesystem that
    // refuses the in-kernel copy; any other error fails the copy.
    if (std::uint16_t fault = TakeFault(s, kInKernelCopy)) {
      if (fault != doserr::kInvalidFunction) return fault;
      in_kernel = false;
      break;
    }
    loff_t in_at = from->position, out_at = to->position;
    ssize_t n = ::copy_file_range(from->fd, &in_at, to->fd, &out_at, static_cast<std::size_t>(bytes - copied), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && CopyRefused(errno)) {
      in_kernel = false;
      break;
    }
    if (n < 0 && (errno == ENOSPC || errno == EDQUOT)) {
      short_write = true;
      break;
    }
    if (n < 0) {
      error = DosErrorFromErrno(errno);
      break;
    }
    if (n == 0) break;  // the source ends here
    from->position += n;
    to->position += n;
    copied += n;
  }
  if (!error && !short_write && !in_kernel)
    error = CopyThroughMemory(*from, *to, bytes, copied, short_write, s.copy_buffer);
  from->sequential_end = from->position;
  StartWriteback(*to);
  return error;
}

std::uint16_t Seek(DosState& s, std::uint16_t handle, std::int64_t offset, std::uint8_t method,
                   std::int64_t& position) {
  if (std::uint16_t f = TakeFault(s, 0x42)) return f;
  OpenHandle* h = Lookup(s, handle);
  if (!h) return doserr::kInvalidHandle;
  if (method > 2) return doserr::kInvalidFunction;
  if (std::uint16_t e = FlushWrites(*h)) return e;
  if (h->device != Device::None) {
    position = 0;
    return 0;
  }
  std::int64_t base = 0;
  if (method == 1) {
    base = h->position;
  } else if (method == 2) {
    struct stat st;
    if (::fstat(h->fd, &st) != 0) return DosErrorFromErrno(errno);
    base = st.st_size;
  }
  std::int64_t pos = base + offset;
  if (pos < 0) return doserr::kInvalidFunction;
  h->position = pos;
  position = pos;
  return 0;
}

std::uint16_t Commit(DosState& s, std::uint16_t handle) {
  if (std::uint16_t f = TakeFault(s, 0x68)) return f;
  OpenHandle* h = Lookup(s, handle);
  if (!h) return doserr::kInvalidHandle;
  if (std::uint16_t e = FlushWrites(*h)) return e;
  if (h->fd >= 0 && ::fsync(h->fd) != 0 && errno != EINVAL) return DosErrorFromErrno(errno);
  // The background flushes have closed their descriptions of the file too: a
  // copy about to replace a file is open nowhere else (a lease on it later
  // must be granted).
  if (h->background != nullptr) h->background->WaitFlushes();
  return 0;
}

std::uint16_t Length(DosState& s, std::uint16_t handle, std::int64_t& length) {
  OpenHandle* h = Lookup(s, handle);
  if (!h) return doserr::kInvalidHandle;
  if (std::uint16_t e = FlushWrites(*h)) return e;
  length = 0;
  if (h->fd < 0) return 0;
  struct stat st;
  if (::fstat(h->fd, &st) != 0) return DosErrorFromErrno(errno);
  length = st.st_size;
  return 0;
}

std::uint16_t Stamp(DosState& s, std::uint16_t handle, FileStamp& stamp) {
  OpenHandle* h = Lookup(s, handle);
  if (!h) return doserr::kInvalidHandle;
  if (std::uint16_t e = FlushWrites(*h)) return e;
  stamp = FileStamp{};
  if (h->fd < 0) return 0;
  struct stat st;
  if (::fstat(h->fd, &st) != 0) return DosErrorFromErrno(errno);
  stamp = StampOf(st);
  return 0;
}

std::uint16_t Lock(DosState& s, std::uint16_t handle, std::int64_t offset, std::int64_t length, bool lock) {
  if (std::uint16_t f = TakeFault(s, 0x5C)) return f;
  OpenHandle* h = Lookup(s, handle);
  if (!h) return doserr::kInvalidHandle;
  if (h->fd < 0) return 0;
  if (std::uint16_t e = FlushWrites(*h)) return e;
  if (offset < 0 || length <= 0) return doserr::kInvalidFunction;
  // Locks of the open file itself, not of the process: two handles on one
  // file exclude each other as two programs do.
  struct flock range {};
  range.l_type = static_cast<short>(lock ? (h->writable ? F_WRLCK : F_RDLCK) : F_UNLCK);
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  range.l_len = length;
  if (::fcntl(h->fd, F_OFD_SETLK, &range) == 0) return 0;
  if (errno == EAGAIN || errno == EACCES) return doserr::kLockViolation;
  return DosErrorFromErrno(errno);
}

std::uint16_t Delete(DosState& s, std::string_view name) {
  if (std::uint16_t f = TakeFault(s, 0x41)) return f;
  ResolvedName r = Resolve(s, name);
  if (r.error) return r.error;
  if (r.device != Device::None) return doserr::kAccessDenied;
  if (!r.exists) return doserr::kFileNotFound;
  struct stat st;
  if (::lstat(r.host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return doserr::kAccessDenied;
  if (!S_ISLNK(st.st_mode) && !Writable(r.host_path)) return doserr::kAccessDenied;
  if (::unlink(r.host_path.c_str()) != 0) return DosErrorFromErrno(errno);
  return 0;
}

namespace {
// The two names of a rename: an existing file and where it goes; devices
// take part in neither.
std::uint16_t ResolveMove(DosState& s, std::string_view from, std::string_view to, ResolvedName& a,
                          ResolvedName& b) {
  if (std::uint16_t f = TakeFault(s, 0x56)) return f;
  a = Resolve(s, from);
  if (a.error) return a.error;
  if (!a.exists) return doserr::kFileNotFound;
  b = Resolve(s, to);
  if (b.error) return b.error;
  if (a.device != Device::None || b.device != Device::None) return doserr::kAccessDenied;
  return 0;
}
}  // namespace

std::uint16_t Rename(DosState& s, std::string_view from, std::string_view to) {
  ResolvedName a, b;
  if (std::uint16_t e = ResolveMove(s, from, to, a, b)) return e;
  if (b.exists) return doserr::kAccessDenied;  // DOS renames only onto a free name
  if (::rename(a.host_path.c_str(), b.host_path.c_str()) != 0) return DosErrorFromErrno(errno);
  return 0;
}

std::uint16_t FindFirst(DosState& s, std::string_view pattern, std::uint8_t attributes) {
  if (std::uint16_t f = TakeFault(s, 0x4E)) return f;
  std::string p(pattern);
  std::size_t cut = p.find_last_of("\\/:");
  std::string dir_part = cut == std::string::npos ? "" : p.substr(0, cut + 1);
  std::string mask = cut == std::string::npos ? p : p.substr(cut + 1);
  if (mask.empty()) return doserr::kNoMoreFiles;
  bool wild = mask.find_first_of("*?") != std::string::npos;
  if (!wild) {
    ResolvedName r = Resolve(s, p);
    if (r.error) return r.error;
    if (r.device != Device::None) return 0;
    if (!r.exists) return doserr::kNoMoreFiles;
    struct stat st;
    if (::stat(r.host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !(attributes & 0x10))
      return doserr::kNoMoreFiles;
    return 0;
  }
  ResolvedName d = Resolve(s, dir_part.empty() ? "." : dir_part + ".");
  if (d.error) return d.error;
  DIR* dir = ::opendir(d.host_path.c_str());
  if (!dir) return doserr::kPathNotFound;
  std::uint16_t result = doserr::kNoMoreFiles;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (::fnmatch(mask.c_str(), e->d_name, FNM_CASEFOLD) != 0) continue;
    struct stat st;
    std::string full = d.host_path + "/" + e->d_name;
    if (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !(attributes & 0x10)) continue;
    result = 0;
    break;
  }
  ::closedir(dir);
  return result;
}

bool IsDevice(DosState& s, std::uint16_t handle) {
  OpenHandle* h = Lookup(s, handle);
  return h && h->device != Device::None;
}

void CloseAll(DosState& s) {
  for (int i = kFirstFileHandle; i < kMaxHandles; ++i)
    if (s.handles[i].used) Close(s, static_cast<std::uint16_t>(i));
  if (s.directory_claim >= 0) ::close(s.directory_claim);
  s.directory_claim = -1;
}

bool ClaimDirectory(DosState& s) {
  if (s.directory_claim >= 0) return true;
  int fd = ::open(s.cwd.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;  // a directory that cannot be read cannot be claimed either
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return err != EWOULDBLOCK;
  }
  s.directory_claim = fd;
  return true;
}

void Interrupt(DosState& s, Registers& r, void* address) {
  std::uint16_t error = 0;
  auto name = [&] { return std::string_view(address ? static_cast<const char*>(address) : ""); };
  switch (r.ah()) {
    case 0x30:
      r.set_al(s.version_major);
      r.set_ah(s.version_minor);
      break;
    case 0x3C: {
      std::uint16_t h = 0;
      error = Create(s, name(), h);
      if (!error) r.ax = h;
      break;
    }
    case 0x3D: {
      std::uint16_t h = 0;
      error = Open(s, name(), r.al(), h);
      if (!error) r.ax = h;
      break;
    }
    case 0x3E:
      error = Close(s, r.bx);
      break;
    case 0x3F: {
      std::uint16_t got = 0;
      error = Read(s, r.bx, address, r.cx, got);
      if (!error) r.ax = got;
      break;
    }
    case 0x40: {
      std::uint16_t written = 0;
      error = Write(s, r.bx, address, r.cx, written);
      if (!error) r.ax = written;
      break;
    }
    case 0x41:
      error = Delete(s, name());
      break;
    case 0x42: {
      std::int64_t pos = 0;
      auto offset = static_cast<std::int32_t>((static_cast<std::uint32_t>(r.cx) << 16) | r.dx);
      OpenHandle* h = Lookup(s, r.bx);
      const std::int64_t before = h ? h->position : 0;
      error = Seek(s, r.bx, offset, r.al(), pos);
      // A position past what DX:AX can carry is refused and the pointer left
      // where it was: it is never reported cut down.
      if (!error && pos > 0xFFFFFFFFLL) {
        h->position = before;
        error = doserr::kInvalidFunction;
      }
      if (!error) {
        r.ax = static_cast<std::uint16_t>(pos & 0xFFFF);
        r.dx = static_cast<std::uint16_t>(pos >> 16);
      }
      break;
    }
    case 0x5C: {
      auto offset = (static_cast<std::int64_t>(r.cx) << 16) | r.dx;
      auto length = (static_cast<std::int64_t>(r.si) << 16) | r.di;
      if (r.al() > 1) error = doserr::kInvalidFunction;
      else error = Lock(s, r.bx, offset, length, r.al() == 0);
      break;
    }
    case 0x4E:
      error = FindFirst(s, name(), static_cast<std::uint8_t>(r.cx));
      if (!error) r.ax = 0;
      break;
    case 0x68:
      error = Commit(s, r.bx);
      break;
    default:
      error = doserr::kInvalidFunction;
      break;
  }
  r.set_carry(error != 0);
  if (error) r.ax = error;
}

}  // namespace platform::dos
