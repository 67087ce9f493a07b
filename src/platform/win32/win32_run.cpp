// The run on Windows: its directory (whether it can be one, its full path,
// the one run's claim on it) and the process's environment.
#include <windows.h>

#include <cctype>
#include <string>

#include "platform/dos/host_files.h"
#include "platform/dos/run_directory.h"
#include "platform/win32/win32_text.h"

namespace platform {

std::string RunDirectoryProblem(const std::string& path) {
  const std::wstring name = win32::SystemPath(host::AbsoluteDirectory(path));
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win32::SystemMessage(::GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return win32::SystemMessage(ERROR_DIRECTORY);
  // It can be searched: its entries can be listed.
  WIN32_FIND_DATAW found;
  HANDLE h = ::FindFirstFileExW((name + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = ::GetLastError();
    if (e != ERROR_FILE_NOT_FOUND) return win32::SystemMessage(e);
  } else {
    ::FindClose(h);
  }
  return {};
}

namespace host {

// A directory that does not exist stays as it was given, as on POSIX.
std::string AbsoluteDirectory(const std::string& directory) {
  const std::wstring given = win32::Wide(directory);
  const DWORD attributes = ::GetFileAttributesW(win32::SystemPath(directory).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return directory;
  const DWORD n = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (n == 0) return directory;
  std::wstring full(n, L'\0');
  const DWORD got = ::GetFullPathNameW(given.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return directory;
  full.resize(got);
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return win32::HostPath(full);
}

// As DOS keeps it: the names in capitals, the values in code page 437; the
// system's hidden entries (=C:, the drives' current directories) left out.
std::map<std::string, std::string> ProcessEnvironment() {
  std::map<std::string, std::string> env;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return env;
  for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) {
    const std::wstring entry = e;
    const std::size_t eq = entry.find(L'=', 1);
    if (entry[0] == L'=' || eq == std::wstring::npos) continue;
    std::string name = win32::WideToCp437(entry.substr(0, eq));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    env[name] = win32::WideToCp437(entry.substr(eq + 1));
  }
  ::FreeEnvironmentStringsW(block);
  return env;
}

namespace {

// The directory's final full name (links followed), or its full name as
// given where the system cannot say.
std::wstring FinalDirectoryName(const std::string& directory) {
  HANDLE dir = ::CreateFileW(win32::SystemPath(directory).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir != INVALID_HANDLE_VALUE) {
    std::wstring path(32768, L'\0');
    const DWORD n = ::GetFinalPathNameByHandleW(dir, path.data(), static_cast<DWORD>(path.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ::CloseHandle(dir);
    if (n != 0 && n < path.size()) {
      path.resize(n);
      return path;
    }
  }
  return win32::SystemPath(AbsoluteDirectory(directory));
}

}  // namespace

// A named mutex made from the directory's own path (links followed, case
// aside): the first run makes it, a second finds it there. The system
// removes it with the last handle, when the process that holds it ends. The
// board's files play no part in it.
DirectoryClaim ClaimDirectory(const std::string& directory, const std::string&, DirectoryHold& hold) {
  hold = DirectoryHold{};
  std::wstring path = FinalDirectoryName(directory);
  ::CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  // FNV-1a of the path: a mutex's name has no backslash and a bounded length.
  std::uint64_t hash = 1469598103934665603ull;
  for (wchar_t c : path) {
    hash ^= static_cast<std::uint16_t>(c);
    hash *= 1099511628211ull;
  }
  wchar_t digits[17];
  for (int i = 15; i >= 0; --i, hash >>= 4) digits[i] = L"0123456789ABCDEF"[hash & 15];
  digits[16] = L'\0';
  for (const wchar_t* space : {L"Global\\", L"Local\\"}) {
    const std::wstring name = std::wstring(space) + L"Varnek.Directory." + digits;
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) continue;  // the global namespace refused: the session's own
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
      ::CloseHandle(mutex);
      return DirectoryClaim::HeldElsewhere;
    }
    hold.first = reinterpret_cast<HostFile>(mutex);
    return DirectoryClaim::Claimed;
  }
  return DirectoryClaim::Impossible;
}

void ReleaseDirectory(const DirectoryHold& hold) {
  for (HostFile f : {hold.first, hold.second})
    if (f != kNoFile) ::CloseHandle(reinterpret_cast<HANDLE>(f));
}

}  // namespace host
}  // namespace platform
