// The run on POSIX: its directory (whether it can be one, its absolute path,
// the one run's claim on it) and the process's environment.
#include "platform/dos/run_directory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/dos/host_files.h"
#include "platform/dos/names.h"
#include "platform/posix/host_errors.h"

extern char** environ;

namespace platform {

std::string RunDirectoryProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  if (::access(path.c_str(), X_OK) != 0) return std::strerror(errno);
  return {};
}

namespace host {

std::string AbsoluteDirectory(const std::string& directory) {
  char buf[PATH_MAX];
  if (::realpath(directory.c_str(), buf)) return buf;
  return directory;
}

std::map<std::string, std::string> ProcessEnvironment() {
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    std::size_t eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return env;
}

namespace {

// Varnek's own file in the directory, for a claim that the directory itself
// cannot carry; it stays there.
constexpr const char* kClaimFile = "VARNEK.LCK";

// Filesystems whose locks on a directory exclude only this machine's
// processes: a board shared over the network is claimed by a lock on a file,
// which their servers keep for every machine.
bool NetworkFilesystem(const std::string& directory) {
  constexpr long kNfs = 0x6969, kSmb = 0x517B, kCifs = 0xFF534D42, kSmb2 = 0xFE534D42, kCoda = 0x73757245,
                 kAfs = 0x5346414F, kNcp = 0x564C, kCeph = 0x00C36400, kNineP = 0x01021997;
  struct statfs fs {};
  if (::statfs(directory.c_str(), &fs) != 0) return false;
  const long type = static_cast<long>(fs.f_type);
  for (long network : {kNfs, kSmb, kCifs, kSmb2, kCoda, kAfs, kNcp, kCeph, kNineP})
    if (type == network) return true;
  return false;
}

enum class Lock { Taken, Held, Unavailable };

// A lock on the directory itself (flock): none where the directory cannot
// be opened (no read access) or the filesystem refuses it.
Lock LockDirectory(const std::string& directory, HostFile& hold) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    KeepError(doserr::kAccessDenied, errno);
    return Lock::Unavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err != EWOULDBLOCK) KeepError(doserr::kAccessDenied, err);
    return err == EWOULDBLOCK ? Lock::Held : Lock::Unavailable;
  }
  hold = fd;
  return Lock::Taken;
}

// Made the board's own where this process may (its owner and group, as the
// board's file has them), and writable by the group, and by others, as the
// board's file is: whoever may write the board may take the lock after this
// run. A lock file of this user's that lacks a write bit the board has gets it.
void ShareLikeBoard(int fd, const std::string& sharing_like, bool made) {
  struct stat like {};
  if (sharing_like.empty() || ::stat(sharing_like.c_str(), &like) != 0) return;
  if (made && ::fchown(fd, like.st_uid, like.st_gid) != 0) {
    [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), like.st_gid);
  }
  struct stat own {};
  const mode_t wanted = like.st_mode & (S_IWGRP | S_IWOTH);
  if (::fstat(fd, &own) == 0 && (own.st_mode & wanted) != wanted)
    ::fchmod(fd, (own.st_mode & 07777) | wanted | (wanted & S_IWGRP ? S_IRGRP : 0) | (wanted & S_IWOTH ? S_IROTH : 0));
}

// An exclusive lock on the whole of VARNEK.LCK (an open file description's
// own lock, which NFS and SMB servers keep for every machine): made when
// missing, never followed through a link, never waited on.
Lock LockClaimFile(const std::string& directory, const std::string& sharing_like, HostFile& hold) {
  const std::string path = directory + "/" + kClaimFile;
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  bool made = true;
  int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
  if (fd < 0 && errno == EEXIST) {
    made = false;
    fd = ::open(path.c_str(), kFlags);
  }
  if (fd < 0) {
    KeepError(doserr::kAccessDenied, errno);
    return Lock::Unavailable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    KeepError(doserr::kAccessDenied, 0);
    return Lock::Unavailable;
  }
  ShareLikeBoard(fd, sharing_like, made);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
    const int err = errno;
    ::close(fd);
    if (err != EAGAIN && err != EACCES) KeepError(doserr::kAccessDenied, err);
    return err == EAGAIN || err == EACCES ? Lock::Held : Lock::Unavailable;
  }
  hold = fd;
  return Lock::Taken;
}

// Whether a run of another user may find the directory's own lock out of its
// reach: some class of users (owner, group, others) may search the
// directory but not read it, and so cannot open it to lock it.
bool SomeRunsCannotOpen(const std::string& directory) {
  struct stat st {};
  if (::stat(directory.c_str(), &st) != 0) return true;
  const mode_t classes[][2] = {{S_IXUSR, S_IRUSR}, {S_IXGRP, S_IRGRP}, {S_IXOTH, S_IROTH}};
  for (const auto& c : classes)
    if ((st.st_mode & c[0]) && !(st.st_mode & c[1])) return true;
  return false;
}

bool ClaimFileExists(const std::string& directory) {
  struct stat st {};
  return ::lstat((directory + "/" + kClaimFile).c_str(), &st) == 0;
}

}  // namespace

// The directory's own lock where it excludes every run that could come:
// on a local filesystem, in a directory that every run can open. Elsewhere
// (and wherever VARNEK.LCK is there already) the lock file besides, so that
// a run that can open the directory and one that cannot still meet, and runs
// of another machine meet at the file's lock, which the server keeps.
DirectoryClaim ClaimDirectory(const std::string& directory, const std::string& sharing_like, DirectoryHold& hold) {
  hold = DirectoryHold{};
  const bool network = NetworkFilesystem(directory);
  const Lock dir = network ? Lock::Unavailable : LockDirectory(directory, hold.first);
  Lock file = Lock::Unavailable;
  if (dir != Lock::Held && (network || dir == Lock::Unavailable || SomeRunsCannotOpen(directory) ||
                            ClaimFileExists(directory)))
    file = LockClaimFile(directory, sharing_like, hold.second);
  if (dir == Lock::Held || file == Lock::Held) {
    ReleaseDirectory(hold);
    hold = DirectoryHold{};
    return DirectoryClaim::HeldElsewhere;
  }
  if (dir == Lock::Unavailable && file == Lock::Unavailable) return DirectoryClaim::Impossible;
  return DirectoryClaim::Claimed;
}

void ReleaseDirectory(const DirectoryHold& hold) {
  for (HostFile f : {hold.first, hold.second})
    if (f != kNoFile) ::close(static_cast<int>(f));
}

}  // namespace host
}  // namespace platform
