// DOS's file functions on the handle table: the devices, the standard
// handles, the faults a test injects, and the reading ahead and gathering of
// small reads and writes; the host's files themselves are reached through
// its seam (host_files.h).
#include "platform/dos/dos.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

Device DeviceNamed(std::string_view component) {
  std::string base(component.substr(0, component.find('.')));
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (base == "CON") return Device::Con;
  if (base == "NUL") return Device::Nul;
  return Device::None;
}

}  // namespace platform

namespace platform::dos {

void Start(DosState& s, const std::string& directory,
           const std::optional<std::map<std::string, std::string>>& environment, std::uint8_t major,
           std::uint8_t minor, const std::optional<std::array<int, 3>>& standard_handles) {
  s.cwd = host::AbsoluteDirectory(directory);
  s.env = environment ? *environment : host::ProcessEnvironment();
  s.version_major = major;
  s.version_minor = minor;
  for (int i = 0; i < kFirstFileHandle; ++i) {
    s.handles[i].used = true;
    s.handles[i].device = i < 3 ? Device::Con : Device::Nul;
  }
  if (standard_handles) {
    for (int i = 0; i < 3; ++i) {
      s.handles[i].device = Device::None;
      s.handles[i].file = host::StreamFile((*standard_handles)[static_cast<std::size_t>(i)]);
      s.handles[i].stream = true;
    }
  }
}

// Keeps a warning for the run's end, once however often it comes.
void Warn(DosState& s, const std::string& warning) {
  if (std::find(s.warnings.begin(), s.warnings.end(), warning) == s.warnings.end()) s.warnings.push_back(warning);
}

// A fault injected by a test for this function: consumed and returned.
std::uint16_t TakeFault(DosState& s, std::uint8_t function) {
  if (s.power.cut()) return doserr::kDriveNotReady;  // the power is gone: nothing answers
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

namespace {

std::uint16_t Allocate(DosState& s, OpenHandle h, std::uint16_t& handle) {
  for (int i = kFirstFileHandle; i < kMaxHandles; ++i) {
    if (!s.handles[i].used) {
      h.used = true;
      h.background = &s.background;
      h.power = s.power.armed() ? &s.power : nullptr;
      s.handles[i] = std::move(h);
      handle = static_cast<std::uint16_t>(i);
      return 0;
    }
  }
  if (h.file != kNoFile) host::CloseFile(h.file);
  return doserr::kTooManyOpenFiles;
}

OpenHandle FileHandle(HostFile file, std::string_view name, const std::string& path, std::uint8_t mode) {
  OpenHandle h;
  h.used = true;
  h.file = file;
  h.dos_name = std::string(name.substr(0, name.find('\0')));
  h.host_path = path;
  h.writable = (mode & 7) != 0;
  h.open_mode = mode;
  return h;
}

OpenHandle DeviceHandle(Device device) {
  OpenHandle h;
  h.used = true;
  h.device = device;
  return h;
}

// Every write of a file's bytes and every move of its end goes through these
// two, so that a test's power loss sees each of them.
std::uint16_t WriteFileAt(OpenHandle& h, const void* buffer, std::size_t count, std::int64_t at,
                          std::size_t& written, bool& full) {
  written = 0;
  full = false;
  if (h.power != nullptr) {
    if (std::uint16_t e = h.power->BeforeWrite(h.file, h.host_path, at, count)) return e;
  }
  return host::WriteAt(h.file, buffer, count, at, written, full);
}

std::uint16_t SetFileEndAt(OpenHandle& h, std::int64_t size) {
  if (h.power != nullptr) {
    if (std::uint16_t e = h.power->BeforeSetEnd(h.file, h.host_path, size)) return e;
  }
  return host::SetFileEnd(h.file, size);
}

// Reads at the handle's position until `count` bytes came or the file
// ended, and writes there until `count` bytes went or the disk is full
// (`full`); the position moves on by what was done.
std::uint16_t ReadOn(OpenHandle& h, char* p, std::size_t count, std::size_t& got) {
  got = 0;
  while (got < count) {
    std::size_t n = 0;
    if (std::uint16_t e = host::ReadAt(h.file, p + got, count - got, h.position, n)) return e;
    if (n == 0) break;
    got += n;
    h.position += static_cast<std::int64_t>(n);
  }
  return 0;
}

std::uint16_t WriteOn(OpenHandle& h, const char* p, std::size_t count, std::size_t& written, bool& full) {
  written = 0;
  full = false;
  while (written < count && !full) {
    std::size_t n = 0;
    if (std::uint16_t e = WriteFileAt(h, p + written, count - written, h.position, n, full)) return e;
    written += n;
    h.position += static_cast<std::int64_t>(n);
  }
  return 0;
}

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
  if (h.strided == nullptr || h.strided->stride != h.stride || h.strided->count != count) {
    h.strided.reset();  // a window of another stride: its reads are waited for
    h.strided = std::make_unique<StridedWindow>();
    h.strided->stride = h.stride;
    h.strided->count = count;
  }
  StridedWindow& w = *h.strided;
  if (!w.Holds(h.position, count)) {
    std::int64_t size = 0;
    if (std::uint16_t e = host::FileSize(h.file, size)) return e;
    s.strided_reader.ReadAhead(h.file, h.position, size, w);
  }
  const std::int64_t k = (h.position - w.first) / w.stride;
  s.strided_reader.Wait(w, k);
  const std::int32_t n = w.got[static_cast<std::size_t>(k)];
  if (n < 0) return static_cast<std::uint16_t>(-n);
  std::memcpy(p, w.bytes.data() + k * w.count, static_cast<std::size_t>(n));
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
    std::size_t n = 0;
    error = host::ReadAt(h.file, h.read_ahead.data(), kReadAhead, h.position, n);
    if (error) {
      h.read_ahead.clear();
      return true;
    }
    h.read_ahead.resize(n);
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
  host::StartWriteOut(h.file, h.writeback_from, h.position - h.writeback_from);
  h.writeback_from = h.position;
  if (h.position < h.flushed_from || h.position - h.flushed_from < kFlushStep) return;
  h.flushed_from = h.position;
  // A description of the file of its own, not a duplicate: a write error
  // that its flush meets is then still reported to the program's commit.
  if (h.background == nullptr) return;
  HostFile own = host::OwnDescription(h.file);
  if (own != kNoFile) h.background->FlushLater(own);
}

}  // namespace

// Writes what small writes gathered. A disk that takes fewer bytes than
// asked is full. With nothing gathered there is nothing to write out either:
// a handle that only reads (the list's load) moves far, and asks the disk
// for nothing.
std::uint16_t FlushWrites(OpenHandle& h) {
  if (h.write_behind.empty()) return 0;
  std::size_t done = 0;
  std::uint16_t error = 0;
  while (done < h.write_behind.size()) {
    std::size_t n = 0;
    bool full = false;
    error = WriteFileAt(h, h.write_behind.data() + done, h.write_behind.size() - done,
                        h.write_behind_at + static_cast<std::int64_t>(done), n, full);
    if (!error && full) error = doserr::kDiskFull;
    if (error) break;
    done += n;
  }
  h.write_behind.clear();
  StartWriteback(h);
  return error;
}

namespace {

// What the handle read ahead no longer stands for the file once it is
// written or locked: the next reads go to the file.
void DropReadsAhead(OpenHandle& h) {
  h.read_ahead.clear();
  if (h.strided != nullptr) h.strided->Clear();
}

// The handle of a file open to write (interrupt 21h function 40h), its
// gathered writes written out and its reads ahead dropped, ready for a
// write that goes straight to the file.
std::uint16_t TakeWritableFile(DosState& s, std::uint16_t handle, OpenHandle*& h) {
  if (std::uint16_t f = TakeFault(s, 0x40)) return f;
  h = Lookup(s, handle);
  if (!h || h->file == kNoFile || h->stream) return doserr::kInvalidHandle;
  if (!h->writable) return doserr::kAccessDenied;
  if (std::uint16_t e = FlushWrites(*h)) return e;
  DropReadsAhead(*h);
  return 0;
}

constexpr std::size_t kGather = 64 * 1024;

// Small writes one after the other each cost a system call; gathered into
// 64 KiB they cost one. Gathered writes reach the disk later than the write
// that made them, so they are gathered only where the host says that a
// short write cannot come of it (see RoomToGather). Returns false when the
// write is not such a one.
bool GatherSmallWrite(OpenHandle& h, const char* p, std::uint16_t count, std::uint16_t& error) {
  constexpr std::uint16_t kSmallWrite = 4096;
  bool follows = h.write_behind_at + static_cast<std::int64_t>(h.write_behind.size()) == h.position;
  if (!h.write_behind.empty() && (!follows || count >= kSmallWrite)) {
    error = FlushWrites(h);
    if (error) return true;
  }
  if (count >= kSmallWrite) return false;
  if (h.write_behind.empty() && !host::RoomToGather(h.file, kGather)) return false;
  if (h.write_behind.empty()) h.write_behind_at = h.position;
  h.write_behind.insert(h.write_behind.end(), p, p + count);
  h.position += count;
  if (h.write_behind.size() >= kGather) error = FlushWrites(h);
  return true;
}

}  // namespace

namespace raw {
std::uint16_t Open(DosState& s, std::string_view name, std::uint8_t mode, std::uint16_t& handle) {
  if (std::uint16_t f = TakeFault(s, 0x3D)) return f;
  ResolvedName r = Resolve(s, name);
  if (r.error) return r.error;
  if (r.device == Device::Con) s.console.con.Reset();  // each open starts the console device afresh
  if (r.device != Device::None) return Allocate(s, DeviceHandle(r.device), handle);
  if ((mode & 7) > 2) return doserr::kInvalidAccessCode;
  if (!r.exists) return doserr::kFileNotFound;
  HostFile file = kNoFile;
  if (std::uint16_t e = host::OpenFile(r.host_path, mode, file)) return e;
  return Allocate(s, FileHandle(file, name, r.host_path, mode), handle);
}
}  // namespace raw

namespace {
// A new file made by a handle: a board's file, or a scratch file of the
// program's own, which replaces a leftover whatever its attributes.
std::uint16_t MakeNew(DosState& s, std::string_view name, std::uint16_t& handle, bool scratch) {
  if (std::uint16_t f = TakeFault(s, 0x3C)) return f;
  ResolvedName r = Resolve(s, name);
  if (r.error) return r.error;
  if (r.device == Device::Con) s.console.con.Reset();  // each open starts the console device afresh
  if (r.device != Device::None) return Allocate(s, DeviceHandle(r.device), handle);
  HostFile file = kNoFile;
  if (std::uint16_t e = scratch ? host::MakeScratchFile(r.host_path, r.exists, file)
                                : host::MakeFile(r.host_path, r.exists, file))
    return e;
  OpenHandle made = FileHandle(file, name, r.host_path, 2);
  made.made = true;
  if (s.power.armed()) s.power.Made(file, r.host_path);
  return Allocate(s, std::move(made), handle);
}
}  // namespace

namespace raw {
std::uint16_t Create(DosState& s, std::string_view name, std::uint16_t& handle) {
  return MakeNew(s, name, handle, false);
}

std::uint16_t CreateScratch(DosState& s, std::string_view name, std::uint16_t& handle) {
  return MakeNew(s, name, handle, true);
}
}  // namespace raw

FileKind KindOf(DosState& s, std::string_view name) {
  if (name.empty()) return FileKind::Missing;
  ResolvedName r = Resolve(s, name);
  if (r.error || !r.exists) return FileKind::Missing;
  if (r.device != Device::None) return FileKind::Device;
  return host::KindOf(r.host_path);
}

namespace raw {
std::uint16_t Close(DosState& s, std::uint16_t handle) {
  if (std::uint16_t f = TakeFault(s, 0x3E)) return f;
  OpenHandle* h = Lookup(s, handle);
  if (!h) return doserr::kInvalidHandle;
  if (handle < kFirstFileHandle) return 0;  // the standard handles stay
  std::uint16_t flushed = FlushWrites(*h);
  HostFile file = h->file;
  *h = OpenHandle{};
  if (file != kNoFile) {
    if (std::uint16_t e = host::CloseFile(file)) return e;
  }
  return flushed;
}

std::uint16_t CloseReplaced(DosState& s, std::uint16_t handle) {
  OpenHandle* h = Lookup(s, handle);
  if (!h) return doserr::kInvalidHandle;
  if (handle < kFirstFileHandle) return 0;
  std::uint16_t flushed = FlushWrites(*h);
  HostFile file = h->file;
  *h = OpenHandle{};
  if (file != kNoFile) s.background.CloseLater(file);
  return flushed;
}

std::uint16_t Read(DosState& s, std::uint16_t handle, void* buffer, std::uint16_t count, std::uint16_t& got) {
  got = 0;
  if (std::uint16_t f = TakeFault(s, 0x3F)) return f;
  OpenHandle* h = Lookup(s, handle);
  if (!h) return doserr::kInvalidHandle;
  if (h->stream) return host::ReadStream(h->file, buffer, count, got);
  if (std::uint16_t e = FlushWrites(*h)) return e;
  if (h->device != Device::None) return 0;  // devices have nothing to read
  auto* p = static_cast<char*>(buffer);
  std::uint16_t error = 0;
  if (ReadSmallInSequence(*h, p, count, got, error)) return error;
  if (StridedRead(*h, count)) return ReadStrided(s, *h, p, count, got);
  std::size_t n = 0;
  const std::uint16_t e = ReadOn(*h, p, count, n);
  got = static_cast<std::uint16_t>(n);
  h->sequential_end = h->position;
  return e;
}

std::uint16_t Write(DosState& s, std::uint16_t handle, const void* buffer, std::uint16_t count,
                    std::uint16_t& written) {
  written = 0;
  if (std::uint16_t f = TakeFault(s, 0x40)) return f;
  OpenHandle* h = Lookup(s, handle);
  if (!h) return doserr::kInvalidHandle;
  if (h->stream) return host::WriteStream(h->file, buffer, count, written);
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
  DropReadsAhead(*h);
  if (count > 0) {
    std::uint16_t error = 0;
    if (GatherSmallWrite(*h, static_cast<const char*>(buffer), count, error)) {
      if (!error) written = count;
      return error;
    }
  } else if (std::uint16_t e = FlushWrites(*h)) {
    return e;
  }
  if (count == 0) return SetFileEndAt(*h, h->position);  // the file ends here
  std::size_t n = 0;
  bool full = false;
  const std::uint16_t e = WriteOn(*h, static_cast<const char*>(buffer), count, n, full);
  written = static_cast<std::uint16_t>(n);
  // A full disk stores fewer bytes than asked, without an error.
  if (!e && !full) StartWriteback(*h);
  return e;
}

std::uint16_t ReadThrough(DosState& s, std::uint16_t handle, void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  if (std::uint16_t f = TakeFault(s, 0x3F)) return f;
  OpenHandle* h = Lookup(s, handle);
  if (!h || h->file == kNoFile || h->stream) return doserr::kInvalidHandle;
  if (std::uint16_t e = FlushWrites(*h)) return e;
  h->sequential_end = -1;
  return ReadOn(*h, static_cast<char*>(buffer), count, got);
}

std::uint16_t WriteThrough(DosState& s, std::uint16_t handle, const void* buffer, std::size_t count,
                           std::size_t& written) {
  written = 0;
  OpenHandle* h = nullptr;
  if (std::uint16_t e = TakeWritableFile(s, handle, h)) return e;
  bool full = false;
  const std::uint16_t e = WriteOn(*h, static_cast<const char*>(buffer), count, written, full);
  if (!e && !full) StartWriteback(*h);  // a full disk stores fewer bytes than asked
  return e;
}
}  // namespace raw

std::uint16_t Append(DosState& s, std::uint16_t handle, const void* buffer, std::size_t count, std::int64_t& at,
                     std::size_t& written) {
  written = 0;
  OpenHandle* h = nullptr;
  if (std::uint16_t e = TakeWritableFile(s, handle, h)) return e;
  if (h->power != nullptr) {
    std::int64_t end = 0;
    host::FileSize(h->file, end);
    if (std::uint16_t e = h->power->BeforeWrite(h->file, h->host_path, end, count)) return e;
  }
  bool full = false;
  if (std::uint16_t e = host::AppendToFile(h->file, buffer, count, at, written, full)) return e;
  h->position = at + static_cast<std::int64_t>(written);
  return 0;
}

namespace {

// Copies through memory what the system would not copy itself, or would
// copy slower: where the two positions lie differently within their pages.
std::uint16_t CopyThroughMemory(OpenHandle& from, OpenHandle& to, std::int64_t bytes, std::int64_t& copied,
                                bool& short_write, std::vector<char>& chunk) {
  constexpr std::size_t kChunk = 1 << 20;
  chunk.resize(std::max(chunk.size(), static_cast<std::size_t>(std::min<std::int64_t>(bytes - copied, kChunk))));
  while (copied < bytes) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(bytes - copied, kChunk));
    std::size_t n = 0;
    if (std::uint16_t e = host::ReadAt(from.file, chunk.data(), want, from.position, n)) return e;
    if (n == 0) return 0;  // the source ends here
    for (std::size_t done = 0; done < n;) {
      std::size_t w = 0;
      bool full = false;
      if (std::uint16_t e = WriteFileAt(to, chunk.data() + done, n - done, to.position, w, full)) return e;
      done += w;
      to.position += static_cast<std::int64_t>(w);
      from.position += static_cast<std::int64_t>(w);
      copied += static_cast<std::int64_t>(w);
      if (full) {
        short_write = true;
        return 0;
      }
    }
  }
  return 0;
}

}  // namespace

namespace raw {
std::uint16_t CopyRange(DosState& s, std::uint16_t from_handle, std::uint16_t to_handle, std::int64_t bytes,
                        std::int64_t& copied, bool& short_write) {
  copied = 0;
  short_write = false;
  OpenHandle* from = Lookup(s, from_handle);
  OpenHandle* to = Lookup(s, to_handle);
  if (!from || !to || from->file == kNoFile || to->file == kNoFile || from == to) return doserr::kInvalidHandle;
  if (!to->writable) return doserr::kAccessDenied;
  if (std::uint16_t e = FlushWrites(*from)) return e;
  if (std::uint16_t e = FlushWrites(*to)) return e;
  DropReadsAhead(*to);
  // The kernel moves whole pages quickly; a copy that shifts the bytes
  // within their pages (a record left out) goes faster through memory.
  constexpr std::int64_t kPage = 4096;
  // A test's power loss must see each write: none goes inside the kernel then.
  bool in_kernel = from->position % kPage == to->position % kPage && to->power == nullptr;
  std::uint16_t error = 0;
  while (in_kernel && copied < bytes) {
    // A test's fault: 1 (invalid function) stands for a filesystem that
    // refuses the in-kernel copy; any other error fails the copy.
    if (std::uint16_t fault = TakeFault(s, kInKernelCopy)) {
      if (fault != doserr::kInvalidFunction) return fault;
      in_kernel = false;
      break;
    }
    std::int64_t n = 0;
    bool refused = false;
    error = host::CopyInSystem(from->file, from->position, to->file, to->position, bytes - copied, n, refused,
                               short_write);
    if (refused) {
      in_kernel = false;
      break;
    }
    if (error || short_write || n == 0) break;  // n == 0: the source ends here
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
    if (std::uint16_t e = host::FileSize(h->file, base)) return e;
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
  if (h->file != kNoFile) {
    if (std::uint16_t e = host::SyncFile(h->file)) return e;
    // A file made by this handle keeps its name through a crash only once its
    // directory is on the disk too. Where the directory cannot be flushed
    // (one the user may not read) the file's data still is.
    std::string why;
    if (h->made && host::SyncDirectoryOf(h->host_path, why)) h->made = false;
    if (h->power != nullptr) h->power->Flushed(h->file, !h->made);
  }
  // The background flushes have closed their descriptions of the file too: a
  // copy about to replace a file is open nowhere else.
  if (h->background != nullptr) h->background->WaitFlushes();
  return 0;
}

std::uint16_t Length(DosState& s, std::uint16_t handle, std::int64_t& length) {
  OpenHandle* h = Lookup(s, handle);
  if (!h) return doserr::kInvalidHandle;
  if (std::uint16_t e = FlushWrites(*h)) return e;
  length = 0;
  if (h->file == kNoFile) return 0;
  return host::FileSize(h->file, length);
}

std::uint16_t Stamp(DosState& s, std::uint16_t handle, FileStamp& stamp) {
  OpenHandle* h = Lookup(s, handle);
  if (!h) return doserr::kInvalidHandle;
  if (std::uint16_t e = FlushWrites(*h)) return e;
  stamp = FileStamp{};
  if (h->file == kNoFile) return 0;
  return host::StampFile(h->file, stamp);
}

std::uint16_t Lock(DosState& s, std::uint16_t handle, std::int64_t offset, std::int64_t length, bool lock) {
  if (std::uint16_t f = TakeFault(s, 0x5C)) return f;
  OpenHandle* h = Lookup(s, handle);
  if (!h) return doserr::kInvalidHandle;
  if (h->file == kNoFile) return 0;
  if (std::uint16_t e = FlushWrites(*h)) return e;
  if (offset < 0 || length <= 0) return doserr::kInvalidFunction;
  // What is read under a lock must come from the file as it is now, not
  // from a read ahead made before the lock was taken.
  DropReadsAhead(*h);
  // Locks of the open file itself, not of the process: two handles on one
  // file exclude each other as two programs do.
  return host::LockRange(h->file, offset, length, lock, h->writable);
}

std::uint16_t Delete(DosState& s, std::string_view name) {
  if (std::uint16_t f = TakeFault(s, 0x41)) return f;
  ResolvedName r = Resolve(s, name);
  if (r.error) return r.error;
  if (r.device != Device::None) return doserr::kAccessDenied;
  if (!r.exists) return doserr::kFileNotFound;
  return host::RemoveFile(r.host_path);
}
}  // namespace raw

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

namespace raw {
std::uint16_t Rename(DosState& s, std::string_view from, std::string_view to) {
  ResolvedName a, b;
  if (std::uint16_t e = ResolveMove(s, from, to, a, b)) return e;
  if (b.exists) return doserr::kAccessDenied;  // DOS renames only onto a free name
  return host::RenameFile(a.host_path, b.host_path);
}

std::uint16_t Replace(DosState& s, std::string_view source, std::string_view target) {
  ResolvedName a, b;
  if (std::uint16_t e = ResolveMove(s, source, target, a, b)) return e;
  std::string warning;
  const std::uint16_t e = host::ReplaceByName(a.host_path, b.host_path, b.exists, warning);
  if (!warning.empty()) Warn(s, warning);
  return e;
}

std::uint16_t ReplaceOriginal(DosState& s, std::uint16_t copy, std::uint16_t original, const FileStamp& expected) {
  if (std::uint16_t f = TakeFault(s, 0x56)) return f;
  OpenHandle* c = Lookup(s, copy);
  OpenHandle* o = Lookup(s, original);
  if (!c || !o || c->file == kNoFile || o->file == kNoFile || c == o) return doserr::kInvalidHandle;
  if (std::uint16_t e = FlushWrites(*c)) return e;
  std::string warning;
  const std::uint16_t e = host::ReplaceOpen(*c, *o, expected, warning);
  if (!warning.empty()) Warn(s, warning);
  return e;
}

std::uint16_t FindFirst(DosState& s, std::string_view pattern, std::uint8_t attributes) {
  if (std::uint16_t f = TakeFault(s, 0x4E)) return f;
  std::string p(pattern);
  std::size_t cut = p.find_last_of("\\/:");
  std::string dir_part = cut == std::string::npos ? "" : p.substr(0, cut + 1);
  std::string mask = cut == std::string::npos ? p : p.substr(cut + 1);
  if (mask.empty()) return doserr::kNoMoreFiles;
  const bool directories = (attributes & 0x10) != 0;
  bool wild = mask.find_first_of("*?") != std::string::npos;
  if (!wild) {
    ResolvedName r = Resolve(s, p);
    if (r.error) return r.error;
    if (r.device != Device::None) return 0;
    if (!r.exists) return doserr::kNoMoreFiles;
    if (!directories && host::IsDirectory(r.host_path)) return doserr::kNoMoreFiles;
    return 0;
  }
  ResolvedName d = Resolve(s, dir_part.empty() ? "." : dir_part + ".");
  if (d.error) return d.error;
  return host::FindEntry(d.host_path, mask, directories);
}
}  // namespace raw

bool IsDevice(DosState& s, std::uint16_t handle) {
  OpenHandle* h = Lookup(s, handle);
  return h && h->device != Device::None;
}

void CloseAll(DosState& s) {
  for (int i = kFirstFileHandle; i < kMaxHandles; ++i) {
    if (!s.handles[i].used) continue;
    if (s.power.cut()) {
      // Nothing more reaches the disk: the handle goes without a flush.
      if (s.handles[i].file != kNoFile) host::CloseFile(s.handles[i].file);
      s.handles[i] = OpenHandle{};
    } else {
      raw::Close(s, static_cast<std::uint16_t>(i));
    }
  }
  s.power.LeaveDisk();
  host::ReleaseDirectory(s.directory_claim);
  s.directory_claim = host::DirectoryHold{};
}

// ---- The failures, noted for the run's end -----------------------------------
// Each file operation forgets the host's words first; when it fails, what it
// was, on which file and why, is the run's last failure.

namespace {

// A failure of an operation on a name: where the name leads, and what it
// names there now.
void NoteNamed(DosState& s, FileOperation operation, std::string_view name, std::uint16_t error,
               std::uint8_t access = 0) {
  FileFailure f;
  f.operation = operation;
  f.error = error;
  f.reason = host::ErrorWords();  // before the name is resolved again
  f.access = access;
  f.dos_name = std::string(name.substr(0, name.find('\0')));
  const ResolvedName r = Resolve(s, name);
  f.host_path = r.host_path;
  f.unmapped_drive = r.unmapped_drive;
  f.kind = r.error || !r.exists         ? FileKind::Missing
           : r.device != Device::None ? FileKind::Device
                                      : host::KindOf(r.host_path);
  NoteFailure(s, std::move(f));
}

template <typename Call>
std::uint16_t OnName(DosState& s, FileOperation operation, std::string_view name, std::uint8_t access, Call call) {
  host::ForgetError();
  const std::uint16_t error = call();
  if (error) NoteNamed(s, operation, name, error, access);
  return error;
}

template <typename Call>
std::uint16_t OnHandle(DosState& s, FileOperation operation, std::uint16_t handle, std::int64_t at, Call call) {
  host::ForgetError();
  const std::uint16_t error = call();
  if (error) NoteHandleFailure(s, handle, {.operation = operation, .error = error, .at = at});
  return error;
}

// Where an operation on the handle begins: its position.
std::int64_t PositionOf(DosState& s, std::uint16_t handle) {
  const OpenHandle* h = Lookup(s, handle);
  return h != nullptr ? h->position : -1;
}

}  // namespace

void NoteFailure(DosState& s, FileFailure failure) {
  s.last_failure = std::move(failure);
  ++s.failures;
}

void NoteHandleFailure(DosState& s, std::uint16_t handle, FileFailure failure) {
  if (failure.reason.empty()) failure.reason = host::ErrorWords();
  if (const OpenHandle* h = Lookup(s, handle)) {
    failure.dos_name = h->dos_name;
    failure.host_path = h->host_path;
    failure.kind = h->device != Device::None ? FileKind::Device : FileKind::Regular;
    failure.access = h->open_mode & 7;
  }
  NoteFailure(s, std::move(failure));
}

std::uint16_t Open(DosState& s, std::string_view name, std::uint8_t mode, std::uint16_t& handle) {
  return OnName(s, FileOperation::Open, name, mode & 7, [&] { return raw::Open(s, name, mode, handle); });
}

std::uint16_t Create(DosState& s, std::string_view name, std::uint16_t& handle) {
  return OnName(s, FileOperation::Create, name, 2, [&] { return raw::Create(s, name, handle); });
}

std::uint16_t CreateScratch(DosState& s, std::string_view name, std::uint16_t& handle) {
  return OnName(s, FileOperation::Create, name, 2, [&] { return raw::CreateScratch(s, name, handle); });
}

// A handle is gone once closed: what it was is taken first.
std::uint16_t Close(DosState& s, std::uint16_t handle) {
  host::ForgetError();
  const OpenHandle* h = Lookup(s, handle);
  FileFailure f{.operation = FileOperation::Close};
  if (h != nullptr) {
    f.dos_name = h->dos_name;
    f.host_path = h->host_path;
    f.kind = FileKind::Regular;
    f.access = h->open_mode & 7;
  }
  const std::uint16_t error = raw::Close(s, handle);
  if (error) {
    f.error = error;
    f.reason = host::ErrorWords();
    NoteFailure(s, std::move(f));
  }
  return error;
}

std::uint16_t CloseReplaced(DosState& s, std::uint16_t handle) {
  return OnHandle(s, FileOperation::Close, handle, -1, [&] { return raw::CloseReplaced(s, handle); });
}

std::uint16_t Read(DosState& s, std::uint16_t handle, void* buffer, std::uint16_t count, std::uint16_t& got) {
  return OnHandle(s, FileOperation::Read, handle, PositionOf(s, handle),
                  [&] { return raw::Read(s, handle, buffer, count, got); });
}

std::uint16_t Write(DosState& s, std::uint16_t handle, const void* buffer, std::uint16_t count,
                    std::uint16_t& written) {
  return OnHandle(s, FileOperation::Write, handle, PositionOf(s, handle),
                  [&] { return raw::Write(s, handle, buffer, count, written); });
}

std::uint16_t ReadThrough(DosState& s, std::uint16_t handle, void* buffer, std::size_t count, std::size_t& got) {
  return OnHandle(s, FileOperation::Read, handle, PositionOf(s, handle),
                  [&] { return raw::ReadThrough(s, handle, buffer, count, got); });
}

std::uint16_t WriteThrough(DosState& s, std::uint16_t handle, const void* buffer, std::size_t count,
                           std::size_t& written) {
  return OnHandle(s, FileOperation::Write, handle, PositionOf(s, handle),
                  [&] { return raw::WriteThrough(s, handle, buffer, count, written); });
}

// A failed copy is said of the copy, where a full disk meets it.
std::uint16_t CopyRange(DosState& s, std::uint16_t from, std::uint16_t to, std::int64_t bytes, std::int64_t& copied,
                        bool& short_write) {
  return OnHandle(s, FileOperation::Write, to, PositionOf(s, to),
                  [&] { return raw::CopyRange(s, from, to, bytes, copied, short_write); });
}

std::uint16_t Seek(DosState& s, std::uint16_t handle, std::int64_t offset, std::uint8_t method,
                   std::int64_t& position) {
  return OnHandle(s, FileOperation::Seek, handle, -1, [&] { return raw::Seek(s, handle, offset, method, position); });
}

std::uint16_t Commit(DosState& s, std::uint16_t handle) {
  return OnHandle(s, FileOperation::Commit, handle, -1, [&] { return raw::Commit(s, handle); });
}

std::uint16_t Length(DosState& s, std::uint16_t handle, std::int64_t& length) {
  return OnHandle(s, FileOperation::Size, handle, -1, [&] { return raw::Length(s, handle, length); });
}

std::uint16_t Stamp(DosState& s, std::uint16_t handle, FileStamp& stamp) {
  return OnHandle(s, FileOperation::Size, handle, -1, [&] { return raw::Stamp(s, handle, stamp); });
}

std::uint16_t Lock(DosState& s, std::uint16_t handle, std::int64_t offset, std::int64_t length, bool lock) {
  return OnHandle(s, FileOperation::Lock, handle, offset, [&] { return raw::Lock(s, handle, offset, length, lock); });
}

std::uint16_t Delete(DosState& s, std::string_view name) {
  return OnName(s, FileOperation::Delete, name, 0, [&] { return raw::Delete(s, name); });
}

std::uint16_t Rename(DosState& s, std::string_view from, std::string_view to) {
  return OnName(s, FileOperation::Rename, from, 0, [&] { return raw::Rename(s, from, to); });
}

// Said of the file replaced: the board's, not the copy.
std::uint16_t Replace(DosState& s, std::string_view source, std::string_view target) {
  return OnName(s, FileOperation::Replace, target, 0, [&] { return raw::Replace(s, source, target); });
}

std::uint16_t ReplaceOriginal(DosState& s, std::uint16_t copy, std::uint16_t original, const FileStamp& expected) {
  return OnHandle(s, FileOperation::Replace, original, -1,
                  [&] { return raw::ReplaceOriginal(s, copy, original, expected); });
}

std::uint16_t FindFirst(DosState& s, std::string_view pattern, std::uint8_t attributes) {
  return OnName(s, FileOperation::Find, pattern, 0, [&] { return raw::FindFirst(s, pattern, attributes); });
}

DirectoryClaim ClaimDirectory(DosState& s, std::string_view sharing_like) {
  if (s.directory_claim.first != kNoFile || s.directory_claim.second != kNoFile) return DirectoryClaim::Claimed;
  const ResolvedName like = Resolve(s, sharing_like);
  host::ForgetError();
  const DirectoryClaim claim =
      host::ClaimDirectory(s.cwd, like.error ? std::string() : like.host_path, s.directory_claim);
  if (claim == DirectoryClaim::Impossible)
    NoteFailure(s, {.operation = FileOperation::Claim,
                    .dos_name = ".",
                    .host_path = s.cwd,
                    .kind = FileKind::Directory,
                    .error = doserr::kAccessDenied,
                    .reason = host::ErrorWords()});
  return claim;
}

}  // namespace platform::dos
