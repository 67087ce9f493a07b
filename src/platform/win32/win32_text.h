// The Windows room's own: text between DOS's code page 437, the UTF-8 of
// host paths and the UTF-16 of the system's calls; paths in the system's
// long form; and the system's errors as DOS's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::win32 {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
// A DOS string (code page 437) as a host path's UTF-8, and back (a
// character that code page 437 does not hold becomes '?').
std::string Cp437ToUtf8(std::string_view dos);
std::string WideToCp437(std::wstring_view wide);

// The path for the system's calls: an absolute host path (C:\..., or a
// share \\server\share\...) in the long form (\\?\), which lifts the limit
// of 260 characters; any other path as it is.
std::wstring SystemPath(const std::string& host_path);
// A path the system gave back (\\?\ or \\?\UNC\ forms among them) as a host
// path.
std::string HostPath(std::wstring_view system_path);

// The DOS error for a Windows error code (GetLastError's): codes 1 to 88
// are DOS's own; the rest map to their kind. The code is kept for the
// system's words on it (host::ErrorWords).
std::uint16_t DosError(unsigned long win32_error);
// The same for the last error of the calling thread.
std::uint16_t LastDosError();
// The system's message for an error, as a line.
std::string SystemMessage(unsigned long win32_error);

}  // namespace platform::win32
