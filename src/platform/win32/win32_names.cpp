// The Windows host's side of DOS names: the system's drives and shares, names
// in UTF-8 that the system matches whatever their case (or by a short name),
// "\" between them. A host path reaches the system in its long form
// (win32::SystemPath), so the resolver hands it names already whole.
#include <windows.h>

#include <string>

#include "platform/dos/host_files.h"
#include "platform/dos/names.h"
#include "platform/win32/win32_text.h"

namespace platform::host {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// How many characters of a path its root takes: "C:\" (or "C:" before a
// relative path), "\\server\share\", or "\" alone; 0 for a relative path.
std::size_t RootLength(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':' && IsLetter(path[0])) return path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    const std::size_t server = path.find_first_of("\\/", 2);
    if (server == std::string::npos) return path.size();
    const std::size_t share = path.find_first_of("\\/", server + 1);
    return share == std::string::npos ? path.size() : share + 1;
  }
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

}  // namespace

std::string HostName(std::string_view dos) { return win32::Cp437ToUtf8(dos); }

std::string SplitPath(const std::string& path, std::vector<std::string>& below) {
  below.clear();
  const std::size_t root_length = RootLength(path);
  std::string root = path.substr(0, root_length);
  for (char& c : root)
    if (c == '/') c = '\\';
  if (!root.empty() && root.back() != '\\') root += '\\';
  std::string name;
  for (std::size_t i = root_length; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (!name.empty()) below.push_back(name);
      name.clear();
    } else {
      name.push_back(path[i]);
    }
  }
  return root;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty() || IsSeparator(directory.back())) return directory + name;
  return directory + "\\" + name;
}

bool DriveRoot(char letter, std::string& root) {
  root = std::string(1, letter) + ":\\";
  return true;
}

bool ShareRoot(const std::string& server, const std::string& share, std::string& root) {
  root = "\\\\" + server + "\\" + share + "\\";
  return true;
}

std::string EntryNamed(const std::string& directory, const std::string& name) {
  // The system's search takes these as wildcards; no name of its holds them.
  if (name.find_first_of("*?<>\"") != std::string::npos) return {};
  WIN32_FIND_DATAW found;
  HANDLE h = ::FindFirstFileExW(win32::SystemPath(JoinPath(directory, name)).c_str(), FindExInfoBasic, &found,
                                FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return {};
  ::FindClose(h);
  return win32::Utf8(found.cFileName);
}

bool ListDirectory(const std::string& directory, const std::function<void(const std::string&)>& each) {
  WIN32_FIND_DATAW found;
  HANDLE h = ::FindFirstFileExW(win32::SystemPath(JoinPath(directory, "*")).c_str(), FindExInfoBasic, &found,
                                FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const std::wstring_view n = found.cFileName;
    if (n != L"." && n != L"..") each(win32::Utf8(n));
  } while (::FindNextFileW(h, &found));
  ::FindClose(h);
  return true;
}

// The system's words are not kept: the resolver finds the directory missing
// itself, before any call of the system's fails.
std::uint16_t NoDirectory(bool) { return doserr::kPathNotFound; }

}  // namespace platform::host
