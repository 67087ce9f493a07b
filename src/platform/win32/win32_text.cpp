#include "platform/win32/win32_text.h"

#include <windows.h>

#include "platform/console/cp437.h"
#include "platform/dos/host_files.h"
#include "platform/dos/names.h"

namespace platform::win32 {
namespace {

// The system's error code of the last error the seam met, as GetLastError's
// own: the calling thread's.
thread_local unsigned long kept_error = 0;

}  // namespace

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Code page 437's characters 32-254 are the system's own in a name; the
// control codes below 32 (which no Windows name holds) stay themselves, so
// that the system refuses them rather than finds another file.
std::string Cp437ToUtf8(std::string_view dos) {
  std::wstring wide;
  wide.reserve(dos.size());
  for (char c : dos) {
    const auto code = static_cast<std::uint8_t>(c);
    wide.push_back(code < 0x80 ? static_cast<wchar_t>(code) : static_cast<wchar_t>(Cp437ToUnicode(code)));
  }
  return Utf8(wide);
}

std::string WideToCp437(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t ch : wide) {
    if (ch < 0x80) {
      out.push_back(static_cast<char>(ch));
      continue;
    }
    auto code = UnicodeToCp437(static_cast<char32_t>(ch));
    out.push_back(code ? static_cast<char>(*code) : '?');
  }
  return out;
}

std::wstring SystemPath(const std::string& host_path) {
  std::wstring path = Wide(host_path);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return L"\\\\?\\" + path;
  if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  return path;
}

std::string HostPath(std::wstring_view system_path) {
  if (system_path.rfind(L"\\\\?\\UNC\\", 0) == 0) return "\\\\" + Utf8(system_path.substr(8));
  if (system_path.rfind(L"\\\\?\\", 0) == 0) return Utf8(system_path.substr(4));
  return Utf8(system_path);
}

std::uint16_t DosError(unsigned long e) {
  if (e != ERROR_SUCCESS) kept_error = e;
  switch (e) {
    case ERROR_SUCCESS: return 0;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return doserr::kDiskFull;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return doserr::kFileExists;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE: return doserr::kPathNotFound;
    case ERROR_WRITE_PROTECT:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_DELETE_PENDING:
    case ERROR_PRIVILEGE_NOT_HELD: return doserr::kAccessDenied;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return doserr::kInsufficientMemory;
    case ERROR_NOT_LOCKED:
    case ERROR_LOCK_FAILED: return doserr::kLockViolation;
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_USER_MAPPED_FILE: return doserr::kSharingViolation;
    case ERROR_NOT_SAME_DEVICE: return doserr::kNotSameDevice;
    case ERROR_NO_MORE_FILES: return doserr::kNoMoreFiles;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return doserr::kWriteFault;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_PARAMETER: return doserr::kInvalidFunction;
    default: break;
  }
  // The codes DOS itself has: 1 (invalid function) to 88 (network write fault).
  if (e >= 1 && e <= 88) return static_cast<std::uint16_t>(e);
  return doserr::kGeneralFailure;
}

std::uint16_t LastDosError() { return DosError(::GetLastError()); }

std::string SystemMessage(unsigned long e) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, e, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n > 0 && text != nullptr ? std::wstring(text, n) : L"";
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
                              message.back() == L'.'))
    message.pop_back();
  if (message.empty()) return "Windows error " + std::to_string(e);
  return Utf8(message);
}

}  // namespace platform::win32

namespace platform::host {

void ForgetError() { win32::kept_error = 0; }

std::string ErrorWords() { return win32::kept_error != 0 ? win32::SystemMessage(win32::kept_error) : std::string(); }

}  // namespace platform::host
