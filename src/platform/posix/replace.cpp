// Putting a rewritten copy in its file's place: in one step, keeping the
// file's identity (its name, mode, owner and group; a link stays a link and
// the file it leads to is replaced), and never behind the back of another
// program that holds the file open or has written to it since the copy began.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/host_files.h"
#include "platform/posix/host_errors.h"
#include "platform/posix/replace_hook.h"

namespace platform::host {

void (*staged_for_tests)(const std::string& directory) = nullptr;
void (*before_exchange_for_tests)(const std::string& incoming, const std::string& target) = nullptr;

namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

// A rename is on the disk only once its directory is: 0, or the errno of
// what failed (a directory the process may not read cannot be opened).
int SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int result = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (result != 0 && err != EINVAL) return err;  // EINVAL: nothing to sync there
  return 0;
}

// The new file is in place whatever the flush of its directory does: a
// flush that fails leaves the change at the mercy of a power loss, which
// the run says at its end rather than failing a change that was made.
void FlushAfterChange(const std::string& target, std::string& warning) {
  if (int err = SyncDirectory(DirectoryOf(target)))
    warning = "the directory of " + target + " could not be flushed to disk after it was rewritten (" +
              std::strerror(err) + "); a power loss may undo the change";
}

// Where a name really lies: a link is followed to the file it leads to.
std::uint16_t RealPathOf(const std::string& path, std::string& real) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) == nullptr) return DosErrorFromErrno(errno);
  real = buf;
  return 0;
}

// The copy takes on the replaced file's owner, group and mode, as far as
// this process may set them (an owner only root may give; a group the user
// belongs to). The mode is set last: a change of owner clears set-id bits.
void TakeIdentity(const std::string& path, const struct stat& of) {
  if (::chown(path.c_str(), of.st_uid, of.st_gid) != 0) {
    [[maybe_unused]] int ignored = ::chown(path.c_str(), static_cast<uid_t>(-1), of.st_gid);
  }
  ::chmod(path.c_str(), of.st_mode & 07777);
}

void TakeIdentity(int fd, const struct stat& of) {
  if (::fchown(fd, of.st_uid, of.st_gid) != 0) {
    [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), of.st_gid);
  }
  ::fchmod(fd, of.st_mode & 07777);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::uint16_t CopyAll(int in, int out) {
  std::vector<char> chunk(1 << 16);
  for (;;) {
    ssize_t n = ::read(in, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, chunk.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return DosErrorFromErrno(errno);
      done += w;
    }
  }
}

// A copy staged beside its target, for a target on another filesystem (a
// rename cannot cross filesystems): an open file, made without a name where
// the filesystem can (O_TMPFILE), so that a crash while it is filled leaves
// nothing behind; it is given a name only just before it takes the target's.
class Staged {
 public:
  Staged() = default;
  Staged(const Staged&) = delete;
  Staged& operator=(const Staged&) = delete;
  ~Staged() {
    if (fd_ >= 0) ::close(fd_);
  }

  // A copy of `from` in the directory `dir`, on the disk.
  std::uint16_t Make(const std::string& from, const std::string& dir) {
    MakeUnnamed(dir);
    if (fd_ < 0) {
      // Where the filesystem has no unnamed files: a named one from the
      // start, as mkstemp makes it.
      std::string tmpl = dir + "/.varnek-stage-XXXXXX";
      std::vector<char> buf(tmpl.begin(), tmpl.end());
      buf.push_back('\0');
      fd_ = ::mkstemp(buf.data());
      if (fd_ < 0) return DosErrorFromErrno(errno);
      name_ = buf.data();
    }
    int in = -1;
    std::uint16_t error = OpenRegular(from, O_RDONLY, in);
    if (!error) error = CopyAll(in, fd_);
    if (in >= 0) ::close(in);
    if (!error && ::fsync(fd_) != 0) error = DosErrorFromErrno(errno);
    if (error) Remove();
    if (!error && staged_for_tests != nullptr) staged_for_tests(dir);
    return error;
  }
  int fd() const { return fd_; }
  // Gives the file a name: `wanted` (which must be free), or a fresh one
  // beside it when empty. A file that has a name keeps it.
  std::uint16_t Name(const std::string& dir, const std::string& wanted = {}) {
    if (!name_.empty()) {
      if (wanted.empty()) return 0;
      if (::rename(name_.c_str(), wanted.c_str()) != 0) return DosErrorFromErrno(errno);
      name_ = wanted;
      return 0;
    }
    const std::string link = ProcLink();
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      const std::string name = wanted.empty() ? dir + "/.varnek-stage-" + FreshSuffix(attempt) : wanted;
      if (::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = name;
        return 0;
      }
      if (errno != EEXIST || !wanted.empty()) return DosErrorFromErrno(errno);
    }
    return doserr::kFileExists;
  }
  const std::string& name() const { return name_; }
  // The staged file's name goes, when the file is given up; a name that
  // holds another file by now is left alone.
  void Remove() {
    struct stat named, own;
    if (!name_.empty() && ::lstat(name_.c_str(), &named) == 0 && ::fstat(fd_, &own) == 0 && SameFile(named, own))
      ::unlink(name_.c_str());
    name_.clear();
  }

 private:
  // The name a descriptor's file is linked to a directory by.
  std::string ProcLink() const { return "/proc/self/fd/" + std::to_string(fd_); }
  void MakeUnnamed(const std::string& dir) {
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    // Without /proc it could never be given a name.
    struct stat st;
    if (::stat(ProcLink().c_str(), &st) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  static std::string FreshSuffix(unsigned attempt) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::to_string(::getpid()) + "-" + std::to_string(now.tv_nsec) + "-" + std::to_string(attempt);
  }

  int fd_ = -1;
  std::string name_;  // empty while the file has no name
};

// Whether an open file of any process, other than `own_fd` of this one, is
// the file `st` describes: the holders that lsof and fuser find. Processes
// of other users are visible to root only.
bool OpenElsewhere(const struct stat& st, int own_fd) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  const std::string self = std::to_string(::getpid());
  bool found = false;
  while (!found) {
    dirent* p = ::readdir(proc);
    if (p == nullptr) break;
    if (p->d_name[0] < '1' || p->d_name[0] > '9') continue;
    const std::string fds = std::string("/proc/") + p->d_name + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    if (dir == nullptr) continue;
    while (dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      if (self == p->d_name && std::atoi(e->d_name) == own_fd) continue;
      struct stat other;
      if (::stat((fds + "/" + e->d_name).c_str(), &other) == 0 && other.st_dev == st.st_dev &&
          other.st_ino == st.st_ino) {
        found = true;
        break;
      }
    }
    ::closedir(dir);
  }
  ::closedir(proc);
  return found;
}

// A write lease on an open file: the system grants it only while no other
// open file anywhere refers to the file, and while it is held every new open
// of the file waits for it to be given back, which `Broken` then shows.
// Granted to the file's owner and to root; some filesystems have none.
class WriteLease {
 public:
  enum class State { Granted, OpenElsewhere, Unavailable };

  explicit WriteLease(int fd) : fd_(fd) {
    // The system signals a waiting open with SIGIO, which would end the
    // process; it is ignored while the lease is held, and Broken asks.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGIO, &ignore, &saved_);
    if (::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0) state_ = State::Granted;
    else state_ = errno == EAGAIN ? State::OpenElsewhere : State::Unavailable;
  }
  ~WriteLease() {
    if (state_ == State::Granted) ::fcntl(fd_, F_SETLEASE, F_UNLCK);
    ::sigaction(SIGIO, &saved_, nullptr);
  }
  WriteLease(const WriteLease&) = delete;
  WriteLease& operator=(const WriteLease&) = delete;

  State state() const { return state_; }
  // Another program has begun to open the file.
  bool Broken() const { return state_ == State::Granted && ::fcntl(fd_, F_GETLEASE) != F_WRLCK; }

 private:
  int fd_;
  State state_ = State::Unavailable;
  struct sigaction saved_ {};
};

void Pause(long ms) {
  struct timespec t {0, ms * 1000000L};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

bool SwapNames(const std::string& a, const std::string& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Puts the incoming file (the copy, or the file staged beside the target,
// named here at the last moment) under the name `target`, whose file `held`
// has open. With a lease the swap is an exchange of names, so that an open
// of the old file that began at that moment can be given its file back. On
// success `old_at` names where the old file now lies (empty when the rename
// already removed it).
std::uint16_t SwapIn(const std::string& copy, Staged* staged, const std::string& target, int held,
                     const FileStamp& expected, std::string& old_at) {
  old_at.clear();
  WriteLease lease(held);
  if (lease.state() == WriteLease::State::OpenElsewhere) return doserr::kSharingViolation;
  if (lease.state() == WriteLease::State::Unavailable) {
    struct stat st;
    if (::fstat(held, &st) != 0) return DosErrorFromErrno(errno);
    if (OpenElsewhere(st, held)) return doserr::kSharingViolation;
  }
  if (lease.Broken()) return doserr::kSharingViolation;
  struct stat now;
  if (::fstat(held, &now) != 0) return DosErrorFromErrno(errno);
  if (StampOf(now) != expected) return doserr::kAccessDenied;  // written to since the copy began

  if (staged != nullptr) {
    if (std::uint16_t e = staged->Name(DirectoryOf(target))) return e;
  }
  const std::string& incoming = staged != nullptr ? staged->name() : copy;
  if (before_exchange_for_tests != nullptr) before_exchange_for_tests(incoming, target);
  if (SwapNames(incoming, target)) {
    // Another program may have renamed a file of its own onto the target's
    // name just before the exchange: then that file is what came out, and it
    // goes back under its name untouched.
    struct stat out;
    if (::lstat(incoming.c_str(), &out) != 0 || !SameFile(out, now)) {
      // Should the names not go back, its file takes the target's name
      // again all the same: the copy is given up, never the other's file.
      if (!SwapNames(incoming, target)) ::rename(incoming.c_str(), target.c_str());
      return doserr::kAccessDenied;
    }
    if (lease.state() == WriteLease::State::Granted) {
      // An open that found the old file by its name just before the swap
      // reaches the lease within moments; it must not be left writing into
      // a file without a name: the names go back and the file stays its.
      Pause(10);
      if (lease.Broken()) {
        SwapNames(incoming, target);
        return doserr::kSharingViolation;
      }
    }
    old_at = incoming;
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return DosErrorFromErrno(errno);
  // A filesystem without exchange: a plain rename, still in one step.
  if (::rename(incoming.c_str(), target.c_str()) != 0) return DosErrorFromErrno(errno);
  return 0;
}

// Puts the file at `copy` in the place of `target` (a real path, no link),
// whose file `held` has open, unchanged since `expected`.
std::uint16_t PutInPlace(const std::string& copy, const std::string& target, int held, const FileStamp& expected,
                         std::string& warning) {
  struct stat target_stat, copy_stat;
  if (::fstat(held, &target_stat) != 0 || ::stat(copy.c_str(), &copy_stat) != 0) return DosErrorFromErrno(errno);
  Staged staged;
  const bool stage = copy_stat.st_dev != target_stat.st_dev;
  if (stage) {
    if (std::uint16_t e = staged.Make(copy, DirectoryOf(target))) return e;
    TakeIdentity(staged.fd(), target_stat);
  } else {
    TakeIdentity(copy, target_stat);
  }
  std::string old_at;
  if (std::uint16_t e = SwapIn(copy, stage ? &staged : nullptr, target, held, expected, old_at)) {
    staged.Remove();
    return e;
  }
  if (!old_at.empty()) ::unlink(old_at.c_str());
  if (stage) {
    ::unlink(copy.c_str());
    // Should this flush fail, a power loss could bring back only the copy,
    // which the next rewrite removes.
    SyncDirectory(DirectoryOf(copy));
  }
  FlushAfterChange(target, warning);
  return 0;
}

}  // namespace

// Root sees every process's open files; the owner is granted a lease where
// the filesystem has leases (refused while another open file exists, which
// still proves that the system would show one). Anyone else sees nothing.
bool HoldersVisible(HostFile f) {
  if (::geteuid() == 0) return true;
  struct stat st;
  if (::fstat(static_cast<int>(f), &st) != 0 || st.st_uid != ::geteuid()) return false;
  WriteLease lease(static_cast<int>(f));
  return lease.state() != WriteLease::State::Unavailable;
}

std::uint16_t ReplaceOpen(OpenHandle& copy, OpenHandle& original, const FileStamp& expected, std::string& warning) {
  std::string target;
  if (std::uint16_t e = RealPathOf(original.host_path, target)) return e;
  const int held_fd = static_cast<int>(original.file);
  struct stat named, held;
  if (::stat(target.c_str(), &named) != 0 || ::fstat(held_fd, &held) != 0) return DosErrorFromErrno(errno);
  // Another file has taken the name since the copy began: it is not the
  // copy's to replace.
  if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) return doserr::kAccessDenied;
  if (!Writable(target)) return doserr::kAccessDenied;
  return PutInPlace(copy.host_path, target, held_fd, expected, warning);
}

std::uint16_t ReplaceByName(const std::string& source, const std::string& target_path, bool target_exists,
                            std::string& warning) {
  if (!target_exists) {
    if (::rename(source.c_str(), target_path.c_str()) != 0) {
      if (errno != EXDEV) return DosErrorFromErrno(errno);
      Staged staged;
      if (std::uint16_t e = staged.Make(source, DirectoryOf(target_path))) return e;
      if (std::uint16_t e = staged.Name(DirectoryOf(target_path), target_path)) {
        staged.Remove();
        return e;
      }
      ::unlink(source.c_str());
    }
    FlushAfterChange(target_path, warning);
    return 0;
  }
  std::string real;
  if (std::uint16_t e = RealPathOf(target_path, real)) return e;
  struct stat st;
  if (::stat(real.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode) || !Writable(real)) return doserr::kAccessDenied;
  int held = -1;
  if (std::uint16_t e = OpenRegular(real, O_RDONLY, held)) return e;
  struct stat now;
  std::uint16_t error = ::fstat(held, &now) == 0 ? PutInPlace(source, real, held, StampOf(now), warning)
                                                 : DosErrorFromErrno(errno);
  ::close(held);
  return error;
}

}  // namespace platform::host
