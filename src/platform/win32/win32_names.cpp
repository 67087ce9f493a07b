// DOS names on Windows: the system's own names. Drive letters are its
// drives (unless VARNEK_DRIVE_X maps one), names match whatever their case,
// a leading separator is the root of the run's drive. The name is made whole
// here (".", "..", a component's trailing dots and blanks, as DOS and Windows
// drop them) so that it can go to the system in its long form.
#include <windows.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/dos/names.h"
#include "platform/win32/win32_text.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The root that a path begins with: "C:\" or "\\server\share\"; empty when
// it has none.
std::string RootOf(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
    return path.substr(0, 2) + "\\";
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    std::size_t server = path.find_first_of("\\/", 2);
    if (server == std::string::npos) return path + "\\";
    std::size_t share = path.find_first_of("\\/", server + 1);
    if (share == std::string::npos) return path + "\\";
    return path.substr(0, share + 1);
  }
  return {};
}

// The components of a path below its root.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (IsSeparator(c)) {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  parts.push_back(part);
  return parts;
}

// A component as the system names it: without trailing dots and blanks.
std::string Trimmed(std::string part) {
  if (part == "." || part == "..") return part;
  while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
  return part;
}

DWORD AttributesOf(const std::string& host_path) {
  return ::GetFileAttributesW(win32::SystemPath(host_path).c_str());
}

// The name an existing entry has on the disk (its case), or `given`.
std::string NameOnDisk(const std::string& host_path, const std::string& given) {
  WIN32_FIND_DATAW found;
  HANDLE h = ::FindFirstFileExW(win32::SystemPath(host_path).c_str(), FindExInfoBasic, &found,
                                FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return given;
  ::FindClose(h);
  std::string name = win32::Utf8(found.cFileName);
  return name.empty() ? given : name;
}

}  // namespace

ResolvedName ResolveDosName(std::string_view name, const std::string& cwd,
                            const std::map<std::string, std::string>& env) {
  ResolvedName r;
  // DOS's names end at their first NUL; what follows it names nothing.
  const std::string n = win32::Cp437ToUtf8(name.substr(0, name.find('\0')));

  std::string root;        // C:\, \\server\share\, or the directory a drive is mapped to
  std::vector<std::string> below;  // the root's directories on the way
  std::string rest = n;
  const std::string cwd_root = RootOf(cwd);
  auto start_at = [&](const std::string& directory) {
    root = RootOf(directory);
    for (const std::string& part : Components(directory.substr(root.size())))
      if (!part.empty()) below.push_back(part);
  };
  std::size_t fixed = 0;  // directories of `below` that ".." never climbs over
  if (n.size() >= 2 && n[1] == ':' && std::isalpha(static_cast<unsigned char>(n[0]))) {
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(n[0])));
    rest = n.substr(2);
    auto it = env.find(std::string("VARNEK_DRIVE_") + drive);
    if (it != env.end() && !it->second.empty()) {
      start_at(win32::Cp437ToUtf8(it->second));
      fixed = below.size();
    } else if (!rest.empty() && IsSeparator(rest[0])) {
      root = std::string(1, drive) + ":\\";
    } else if (cwd_root.size() == 3 && std::toupper(static_cast<unsigned char>(cwd_root[0])) == drive) {
      start_at(cwd);  // the run's drive: relative to the run's directory
    } else {
      root = std::string(1, drive) + ":\\";
    }
  } else if (n.size() >= 2 && IsSeparator(n[0]) && IsSeparator(n[1])) {
    root = RootOf(n);
    rest = n.substr(root.size());
  } else if (!n.empty() && IsSeparator(n[0])) {
    root = cwd_root.empty() ? "\\" : cwd_root;
  } else {
    start_at(cwd);
  }
  if (root.empty()) {
    r.error = doserr::kPathNotFound;
    return r;
  }

  std::vector<std::string> parts = Components(rest);
  std::string last = Trimmed(parts.back());
  parts.pop_back();
  if (DeviceNamed(last) != Device::None) {
    r.device = DeviceNamed(last);
    r.exists = true;
    return r;
  }
  for (const std::string& raw : parts) {
    const std::string part = Trimmed(raw);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (below.size() > fixed) below.pop_back();
      continue;
    }
    below.push_back(part);
  }
  std::string dir = root;
  for (const std::string& part : below) {
    if (dir.back() != '\\') dir += '\\';
    dir += part;
  }
  const DWORD dir_attributes = AttributesOf(dir);
  if (dir_attributes == INVALID_FILE_ATTRIBUTES || !(dir_attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    r.error = doserr::kPathNotFound;
    return r;
  }
  if (last.empty() || last == "." || last == "..") {
    if (last == ".." && below.size() > fixed) {
      below.pop_back();
      dir = root;
      for (const std::string& part : below) {
        if (dir.back() != '\\') dir += '\\';
        dir += part;
      }
    }
    r.host_path = dir;
    r.exists = true;
    return r;
  }
  const std::string path = dir.back() == '\\' ? dir + last : dir + "\\" + last;
  r.exists = AttributesOf(path) != INVALID_FILE_ATTRIBUTES;
  r.host_path = r.exists ? (dir.back() == '\\' ? dir : dir + "\\") + NameOnDisk(path, last) : path;
  return r;
}

}  // namespace platform
