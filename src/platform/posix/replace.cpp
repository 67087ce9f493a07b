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

namespace platform::host {
namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

// A rename is on the disk only once its directory is.
std::uint16_t SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  int result = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (result != 0 && err != EINVAL) return DosErrorFromErrno(err);  // EINVAL: nothing to sync there
  return 0;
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

// A copy of `from` in a new file beside `target`, on the disk, for a target
// on another filesystem: a rename cannot cross filesystems.
std::uint16_t StageBeside(const std::string& from, const std::string& target, std::string& staged) {
  std::string tmpl = DirectoryOf(target) + "/.varnek-stage-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int out = ::mkstemp(buf.data());
  if (out < 0) return DosErrorFromErrno(errno);
  staged = buf.data();
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  std::uint16_t error = in < 0 ? DosErrorFromErrno(errno) : CopyAll(in, out);
  if (in >= 0) ::close(in);
  if (!error && ::fsync(out) != 0) error = DosErrorFromErrno(errno);
  ::close(out);
  if (error) ::unlink(staged.c_str());
  return error;
}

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

// Puts the file at `incoming` under the name `target`, whose file `held` has
// open and `target_stat` describes. With a lease the swap is an exchange of
// names, so that an open of the old file that began at that moment can be
// given its file back. On success `old_at` names where the old file now lies
// (empty when the rename already removed it).
std::uint16_t SwapIn(const std::string& incoming, const std::string& target, int held,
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

  if (SwapNames(incoming, target)) {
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
std::uint16_t PutInPlace(const std::string& copy, const std::string& target, int held, const FileStamp& expected) {
  struct stat target_stat, copy_stat;
  if (::fstat(held, &target_stat) != 0 || ::stat(copy.c_str(), &copy_stat) != 0) return DosErrorFromErrno(errno);
  std::string incoming = copy;
  std::string staged;
  if (copy_stat.st_dev != target_stat.st_dev) {
    if (std::uint16_t e = StageBeside(copy, target, staged)) return e;
    incoming = staged;
  }
  TakeIdentity(incoming, target_stat);
  std::string old_at;
  if (std::uint16_t e = SwapIn(incoming, target, held, expected, old_at)) {
    if (!staged.empty()) ::unlink(staged.c_str());
    return e;
  }
  if (!old_at.empty()) ::unlink(old_at.c_str());
  if (!staged.empty()) ::unlink(copy.c_str());
  // The new content is in place; a directory that cannot be flushed makes
  // the replacement fail all the same, as it may not survive a crash.
  std::uint16_t error = SyncDirectory(DirectoryOf(target));
  if (!error && DirectoryOf(copy) != DirectoryOf(target)) error = SyncDirectory(DirectoryOf(copy));
  return error;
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

std::uint16_t ReplaceOpen(OpenHandle& copy, OpenHandle& original, const FileStamp& expected) {
  std::string target;
  if (std::uint16_t e = RealPathOf(original.host_path, target)) return e;
  const int held_fd = static_cast<int>(original.file);
  struct stat named, held;
  if (::stat(target.c_str(), &named) != 0 || ::fstat(held_fd, &held) != 0) return DosErrorFromErrno(errno);
  // Another file has taken the name since the copy began: it is not the
  // copy's to replace.
  if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) return doserr::kAccessDenied;
  if (!Writable(target)) return doserr::kAccessDenied;
  return PutInPlace(copy.host_path, target, held_fd, expected);
}

std::uint16_t ReplaceByName(const std::string& source, const std::string& target_path, bool target_exists) {
  if (!target_exists) {
    std::string staged;
    if (::rename(source.c_str(), target_path.c_str()) != 0) {
      if (errno != EXDEV) return DosErrorFromErrno(errno);
      if (std::uint16_t e = StageBeside(source, target_path, staged)) return e;
      if (::rename(staged.c_str(), target_path.c_str()) != 0) {
        const int err = errno;
        ::unlink(staged.c_str());
        return DosErrorFromErrno(err);
      }
      ::unlink(source.c_str());
    }
    return SyncDirectory(DirectoryOf(target_path));
  }
  std::string real;
  if (std::uint16_t e = RealPathOf(target_path, real)) return e;
  struct stat st;
  if (::stat(real.c_str(), &st) != 0) return DosErrorFromErrno(errno);
  if (S_ISDIR(st.st_mode) || !Writable(real)) return doserr::kAccessDenied;
  int held = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
  if (held < 0) return DosErrorFromErrno(errno);
  struct stat now;
  std::uint16_t error = ::fstat(held, &now) == 0 ? PutInPlace(source, real, held, StampOf(now))
                                                 : DosErrorFromErrno(errno);
  ::close(held);
  return error;
}

}  // namespace platform::host
