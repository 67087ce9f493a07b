// DOS names on a POSIX disk, and the host's errors as DOS's.
#include "platform/dos/names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/host_files.h"
#include "platform/posix/host_errors.h"

namespace platform {
namespace {

// The errno of the last error the seam met, as errno itself is: the calling
// thread's (reader threads have their own).
thread_local int kept_errno = 0;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of dir that names `component`: itself when it exists, else the
// first entry (in sorted order) equal to it but for case. Empty when none.
std::string MatchEntry(const std::string& dir, const std::string& component) {
  if (Exists(Join(dir, component))) return component;
  DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return {};
  std::vector<std::string> matches;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    if (SameIgnoringCase(n, component)) matches.emplace_back(n);
  }
  closedir(d);
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

ResolvedName ResolveDosName(std::string_view name, const std::string& cwd,
                            const std::map<std::string, std::string>& env) {
  ResolvedName r;
  // DOS's names end at their first NUL; what follows it names nothing.
  std::string n(name.substr(0, name.find('\0')));
  std::replace(n.begin(), n.end(), '\\', '/');

  std::string base;
  std::string root_limit;  // ".." never climbs above a drive's directory
  if (n.size() >= 2 && n[1] == ':' && std::isalpha(static_cast<unsigned char>(n[0]))) {
    std::string var = std::string("VARNEK_DRIVE_") +
                      static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])));
    auto it = env.find(var);
    if (it == env.end() || it->second.empty()) {
      r.error = KeepError(doserr::kPathNotFound, 0);
      r.unmapped_drive = var.back();
      return r;
    }
    base = it->second;
    root_limit = base;
    n = n.substr(2);
  } else if (!n.empty() && n[0] == '/') {
    base = "/";
  } else {
    base = cwd;
  }

  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= n.size()) {
    std::size_t end = n.find('/', start);
    if (end == std::string::npos) end = n.size();
    parts.push_back(n.substr(start, end - start));
    start = end + 1;
  }
  // The last part is the entry itself; the others are directories.
  std::string last = parts.back();
  parts.pop_back();

  if (DeviceNamed(last) != Device::None) {
    r.device = DeviceNamed(last);
    r.exists = true;
    return r;
  }

  std::vector<std::string> stack;  // directories below base
  auto current = [&] {
    std::string p = base;
    for (const auto& s : stack) p = Join(p, s);
    return p;
  };
  auto climb = [&] {
    if (!stack.empty()) {
      stack.pop_back();
    } else if (root_limit.empty() && base != "/") {
      base = Join(base, "..");
    }
  };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      climb();
      continue;
    }
    std::string dir = current();
    std::string match = MatchEntry(dir, part);
    if (match.empty() || !IsDirectory(Join(dir, match))) {
      // Where the name would lie, for the words said of it.
      r.host_path = Join(dir, match.empty() ? part : match);
      for (std::size_t j = i + 1; j < parts.size(); ++j) r.host_path = Join(r.host_path, parts[j]);
      r.host_path = Join(r.host_path, last);
      r.error = KeepError(doserr::kPathNotFound, match.empty() ? ENOENT : ENOTDIR);
      return r;
    }
    stack.push_back(match);
  }
  // A name that ends in ".." is the directory above, and as for a directory
  // on the way, a drive's directory has none.
  if (last == "..") climb();
  std::string dir = current();
  if (last.empty() || last == "." || last == "..") {
    r.host_path = dir;
    r.exists = IsDirectory(r.host_path);
    return r;
  }
  std::string match = MatchEntry(dir, last);
  r.exists = !match.empty();
  r.host_path = Join(dir, r.exists ? match : last);
  return r;
}

std::uint16_t KeepError(std::uint16_t error, int err) {
  kept_errno = err;
  return error;
}

namespace host {

void ForgetError() { kept_errno = 0; }

std::string ErrorWords() { return kept_errno != 0 ? std::strerror(kept_errno) : std::string(); }

}  // namespace host

std::uint16_t DosErrorFromErrno(int err) {
  if (err != 0) kept_errno = err;
  switch (err) {
    case 0: return 0;
    case ENOENT: return doserr::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return doserr::kPathNotFound;
    case EMFILE:
    case ENFILE: return doserr::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return doserr::kAccessDenied;
    case EBADF: return doserr::kInvalidHandle;
    case ENOMEM: return doserr::kInsufficientMemory;
    case EXDEV: return doserr::kNotSameDevice;
    case EEXIST:
    case ENOTEMPTY: return doserr::kFileExists;
    case ENOSPC:
    case EDQUOT: return doserr::kDiskFull;
    case EIO: return doserr::kGeneralFailure;
    case EINVAL: return doserr::kInvalidFunction;
    default: return doserr::kGeneralFailure;
  }
}

}  // namespace platform
