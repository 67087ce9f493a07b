// DOS's host files on POSIX: descriptors, positioned reads and writes,
// locks of the open file itself, copies inside the kernel, and the disk's
// pace for long writes.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos/host_files.h"
#include "platform/dos/names.h"
#include "platform/posix/host_errors.h"

namespace platform::host {
namespace {

int Fd(HostFile f) { return static_cast<int>(f); }

}  // namespace

bool Writable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return KeepError(doserr::kAccessDenied, errno) == 0;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return KeepError(doserr::kAccessDenied, EACCES) == 0;
  if (::access(path.c_str(), W_OK) == 0) return true;
  return KeepError(doserr::kAccessDenied, errno) == 0;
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

FileKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
  return FileKind::Other;
}

// The longest an open waits for another program to give back its lease on
// the file (the system's own lease-break time is 45 seconds by default).
constexpr int kLeaseWaitSteps = 6000;
constexpr long kLeaseWaitStepNs = 10'000'000;  // 10 ms

}  // namespace

// O_NONBLOCK keeps the open itself from waiting (a FIFO for its other end, a
// device for its line); a kind looked at before the open keeps a device from
// being opened at all, and the kind of the open file settles it.
std::uint16_t OpenRegular(const std::string& path, int flags, int& fd) {
  fd = -1;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return KeepError(doserr::kAccessDenied, S_ISDIR(st.st_mode) ? EISDIR : 0);
  int opened = -1;
  for (int step = 0;; ++step) {
    opened = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // A regular file under another program's lease: a blocking open would
    // wait for the lease to be given back, so this one waits for it too.
    if (opened >= 0 || errno != EWOULDBLOCK || step == kLeaseWaitSteps) break;
    struct timespec pause {0, kLeaseWaitStepNs};
    ::nanosleep(&pause, nullptr);
  }
  if (opened < 0) return errno == ENXIO || errno == EWOULDBLOCK ? KeepError(doserr::kAccessDenied, errno)
                                                                 : DosErrorFromErrno(errno);
  if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(opened);
    return KeepError(doserr::kAccessDenied, 0);
  }
  const int status = ::fcntl(opened, F_GETFL);
  if (status == -1 || ::fcntl(opened, F_SETFL, status & ~O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(opened);
    return DosErrorFromErrno(err);
  }
  fd = opened;
  return 0;
}

// The sharing bits of the mode ask nothing of a POSIX system: other programs
// are met by the locks and by the replacement's checks instead.
std::uint16_t OpenFile(const std::string& path, std::uint8_t mode, HostFile& file) {
  int flags = (mode & 7) == 0 ? O_RDONLY : (mode & 7) == 1 ? O_WRONLY : O_RDWR;
  // Anything but a regular file is refused before its write access is asked.
  const FileKind kind = KindOf(path);
  if (kind != FileKind::Regular && kind != FileKind::Missing)
    return KeepError(doserr::kAccessDenied, kind == FileKind::Directory ? EISDIR : 0);
  if (flags != O_RDONLY && !Writable(path)) return doserr::kAccessDenied;
  int fd = -1;
  if (std::uint16_t e = OpenRegular(path, flags, fd)) return e;
  file = fd;
  return 0;
}

FileKind KindOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return FileKind::Missing;
  return KindOfMode(st.st_mode);
}

std::uint16_t MakeFile(const std::string& path, bool exists, HostFile& file) {
  mode_t perms = 0666;
  if (exists) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return KeepError(doserr::kAccessDenied, EISDIR);
      // A file that may not be written may not be replaced either.
      if (!S_ISLNK(st.st_mode) && !Writable(path)) return doserr::kAccessDenied;
      if (S_ISREG(st.st_mode)) perms = st.st_mode & 07777;
    }
    // Removed and made anew: never written through a link into another file.
    if (::unlink(path.c_str()) != 0) return DosErrorFromErrno(errno);
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, perms);
  if (fd < 0) return DosErrorFromErrno(errno);
  if (exists) ::fchmod(fd, perms);
  file = fd;
  return 0;
}

// Unlinking a name needs the directory's write access only, not the
// file's: a read-only leftover goes as any other.
std::uint16_t MakeScratchFile(const std::string& path, bool exists, HostFile& file) {
  struct stat st;
  if (exists && ::lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return KeepError(doserr::kAccessDenied, EISDIR);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return DosErrorFromErrno(errno);
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return DosErrorFromErrno(errno);
  file = fd;
  return 0;
}

std::uint16_t RemoveFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return KeepError(doserr::kAccessDenied, EISDIR);
  if (!S_ISLNK(st.st_mode) && !Writable(path)) return doserr::kAccessDenied;
  if (::unlink(path.c_str()) != 0) return DosErrorFromErrno(errno);
  return 0;
}

std::uint16_t RenameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return DosErrorFromErrno(errno);
  return 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::uint16_t FindEntry(const std::string& directory, const std::string& mask, bool directories) {
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return KeepError(doserr::kPathNotFound, errno);
  std::uint16_t result = doserr::kNoMoreFiles;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (::fnmatch(mask.c_str(), e->d_name, FNM_CASEFOLD) != 0) continue;
    struct stat st;
    std::string full = directory + "/" + e->d_name;
    if (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !directories) continue;
    result = 0;
    break;
  }
  ::closedir(dir);
  return result;
}

std::uint16_t CloseFile(HostFile f) {
  if (::close(Fd(f)) != 0 && errno != EINTR) return DosErrorFromErrno(errno);
  return 0;
}

std::uint16_t ReadAt(HostFile f, void* buffer, std::size_t count, std::int64_t at, std::size_t& got) {
  got = 0;
  ssize_t n;
  do n = ::pread(Fd(f), buffer, count, at);
  while (n < 0 && errno == EINTR);
  if (n < 0) return ReadWriteError(errno);
  got = static_cast<std::size_t>(n);
  return 0;
}

std::uint16_t WriteAt(HostFile f, const void* buffer, std::size_t count, std::int64_t at, std::size_t& written,
                      bool& full) {
  written = 0;
  full = false;
  ssize_t n;
  do n = ::pwrite(Fd(f), buffer, count, at);
  while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == ENOSPC || errno == EDQUOT)) {
    full = true;
    return KeepError(0, errno);  // the disk's words for the short write
  }
  if (n < 0) return ReadWriteError(errno);
  written = static_cast<std::size_t>(n);
  return 0;
}

std::uint16_t AppendToFile(HostFile f, const void* buffer, std::size_t count, std::int64_t& at, std::size_t& written,
                           bool& full) {
  written = 0;
  full = false;
  const int flags = ::fcntl(Fd(f), F_GETFL);
  if (flags < 0 || ::fcntl(Fd(f), F_SETFL, flags | O_APPEND) != 0) return DosErrorFromErrno(errno);
  ssize_t n;
  do n = ::write(Fd(f), buffer, count);
  while (n < 0 && errno == EINTR);
  const int err = errno;
  const off_t end = ::lseek(Fd(f), 0, SEEK_CUR);
  ::fcntl(Fd(f), F_SETFL, flags);
  if (n < 0 && (err == ENOSPC || err == EDQUOT)) {
    full = true;
    return 0;
  }
  if (n < 0) return ReadWriteError(err);
  if (end < 0) return DosErrorFromErrno(errno);
  written = static_cast<std::size_t>(n);
  at = static_cast<std::int64_t>(end) - n;
  return 0;
}

std::uint16_t FileSize(HostFile f, std::int64_t& size) {
  struct stat st;
  if (::fstat(Fd(f), &st) != 0) return DosErrorFromErrno(errno);
  size = st.st_size;
  return 0;
}

std::uint16_t SetFileEnd(HostFile f, std::int64_t size) {
  if (::ftruncate(Fd(f), size) != 0) return DosErrorFromErrno(errno);
  return 0;
}

std::uint16_t SyncFile(HostFile f) {
  if (::fsync(Fd(f)) != 0 && errno != EINVAL) return DosErrorFromErrno(errno);  // EINVAL: nothing to sync
  return 0;
}

FileAccess AccessOf(HostFile f) {
  struct stat st;
  if (::fstat(Fd(f), &st) != 0) return {};
  return {static_cast<std::uint32_t>(st.st_mode & 07777), static_cast<std::uint32_t>(st.st_gid)};
}

void GiveAccess(HostFile f, const FileAccess& access) {
  if (access == FileAccess{}) return;  // nothing known to give
  [[maybe_unused]] int ignored = ::fchown(Fd(f), static_cast<uid_t>(-1), static_cast<gid_t>(access.group));
  ::fchmod(Fd(f), static_cast<mode_t>(access.mode & 0666));
}

bool SyncDirectoryOf(const std::string& path, std::string& why) {
  const std::size_t cut = path.find_last_of('/');
  const std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int err = fd < 0 ? errno : 0;
  if (fd >= 0) {
    if (::fsync(fd) != 0 && errno != EINVAL) err = errno;  // EINVAL: nothing to sync there
    ::close(fd);
  }
  if (err != 0) why = std::strerror(err);
  return err == 0;
}

std::uint16_t StampFile(HostFile f, FileStamp& stamp) {
  struct stat st;
  if (::fstat(Fd(f), &st) != 0) return DosErrorFromErrno(errno);
  stamp = StampOf(st);
  return 0;
}

// Open-file-description locks, which PCBoard's own record locks meet.
std::uint16_t LockRange(HostFile f, std::int64_t at, std::int64_t length, bool lock, bool exclusive) {
  struct flock range {};
  range.l_type = static_cast<short>(lock ? (exclusive ? F_WRLCK : F_RDLCK) : F_UNLCK);
  range.l_whence = SEEK_SET;
  range.l_start = at;
  range.l_len = length;
  if (::fcntl(Fd(f), F_OFD_SETLK, &range) == 0) return 0;
  if (errno == EAGAIN || errno == EACCES) return KeepError(doserr::kLockViolation, 0);  // held: no fault of the system's
  return DosErrorFromErrno(errno);
}

// Gathered writes reach the disk later than the write that made them: a
// disk that could not take them would fail a later operation. They are
// gathered only while the disk has ample room; near full, each write goes
// out at once and a short one is seen at that write. So do writes to
// anything but a plain file, whose room cannot be known.
bool RoomToGather(HostFile f, std::size_t gather) {
  const std::uint64_t ample = 4 * gather;
  struct stat st;
  if (::fstat(Fd(f), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  struct statvfs fs;
  if (::fstatvfs(Fd(f), &fs) != 0) return false;
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize >= ample;
}

namespace {

// Whether copy_file_range's error means that this pair of files cannot be
// copied inside the kernel (another filesystem, a filesystem or a kind of
// file without it), so that the copy has to go through memory instead.
bool CopyRefused(int err) {
  return err == EXDEV || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS || err == EBADF ||
         err == ETXTBSY || err == EPERM;
}

}  // namespace

std::uint16_t CopyInSystem(HostFile from, std::int64_t from_at, HostFile to, std::int64_t to_at, std::int64_t bytes,
                           std::int64_t& copied, bool& refused, bool& full) {
  copied = 0;
  refused = false;
  full = false;
  loff_t in_at = from_at, out_at = to_at;
  ssize_t n;
  do n = ::copy_file_range(Fd(from), &in_at, Fd(to), &out_at, static_cast<std::size_t>(bytes), 0);
  while (n < 0 && errno == EINTR);
  if (n < 0 && CopyRefused(errno)) {
    refused = true;
    return 0;
  }
  if (n < 0 && (errno == ENOSPC || errno == EDQUOT)) {
    full = true;
    return KeepError(0, errno);
  }
  if (n < 0) return DosErrorFromErrno(errno);
  copied = n;
  return 0;
}

void StartWriteOut(HostFile f, std::int64_t at, std::int64_t length) {
  ::sync_file_range(Fd(f), at, length, SYNC_FILE_RANGE_WRITE);
}

HostFile OwnDescription(HostFile f) {
  // Open to read, as the file's own is: a handle open only to write must not
  // read through a description of its own.
  const int flags = ::fcntl(Fd(f), F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY) return kNoFile;
  int own = ::open(("/proc/self/fd/" + std::to_string(Fd(f))).c_str(), O_RDONLY | O_CLOEXEC);
  return own >= 0 ? own : kNoFile;
}

void SyncData(HostFile f) { ::fdatasync(Fd(f)); }

// A read that would wait for the disk is refused.
bool InMemory(HostFile f, std::int64_t at) {
  char probe;
  struct iovec v {&probe, 1};
  return ::preadv2(Fd(f), &v, 1, at, RWF_NOWAIT) >= 0;
}

void WillNeed(HostFile f, std::int64_t at, std::int64_t length) {
  ::posix_fadvise(Fd(f), at, length, POSIX_FADV_WILLNEED);
}

}  // namespace platform::host
