// The POSIX host's side of DOS names: one tree from "/", names as bytes
// matched exactly by the system, "/" between them, no drives of its own.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos/host_files.h"
#include "platform/dos/names.h"
#include "platform/posix/host_errors.h"

namespace platform::host {

std::string HostName(std::string_view dos) { return std::string(dos); }

std::string SplitPath(const std::string& path, std::vector<std::string>& below) {
  below.clear();
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) below.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return !path.empty() && path[0] == '/' ? "/" : "";
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

bool DriveRoot(char, std::string&) { return false; }

bool ShareRoot(const std::string&, const std::string&, std::string&) { return false; }

std::string EntryNamed(const std::string& directory, const std::string& name) {
  struct stat st;
  return ::lstat(JoinPath(directory, name).c_str(), &st) == 0 ? name : std::string();
}

bool ListDirectory(const std::string& directory, const std::function<void(const std::string&)>& each) {
  DIR* d = ::opendir(directory.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    each(e->d_name);
  }
  ::closedir(d);
  return true;
}

std::uint16_t NoDirectory(bool in_the_way) { return KeepError(doserr::kPathNotFound, in_the_way ? ENOTDIR : ENOENT); }

}  // namespace platform::host
