// The run on POSIX: its directory (whether it can be one, its absolute path,
// the one run's claim on it) and the process's environment.
#include "platform/dos/run_directory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/dos/host_files.h"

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

// A lock on the directory itself (flock), which the system drops with the
// process.
bool ClaimDirectory(const std::string& directory, HostFile& claim) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;  // a directory that cannot be read cannot be claimed either
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return err != EWOULDBLOCK;
  }
  claim = fd;
  return true;
}

void ReleaseDirectory(HostFile claim) { ::close(static_cast<int>(claim)); }

}  // namespace host
}  // namespace platform
