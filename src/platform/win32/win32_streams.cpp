// Standard handles redirected to the process's own streams on Windows: the
// system's handles behind the C run-time's descriptors, read and written in
// order, in binary (no line ends changed).
#include <io.h>
#include <windows.h>

#include "platform/dos/host_files.h"
#include "platform/dos/names.h"
#include "platform/win32/win32_text.h"

namespace platform::host {

HostFile StreamFile(int descriptor) { return static_cast<HostFile>(::_get_osfhandle(descriptor)); }

std::uint16_t ReadStream(HostFile f, void* buffer, std::uint16_t count, std::uint16_t& got) {
  got = 0;
  DWORD n = 0;
  if (!::ReadFile(reinterpret_cast<HANDLE>(f), buffer, count, &n, nullptr)) {
    const DWORD e = ::GetLastError();
    if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF) return 0;  // the writer is done: the end
    return win32::DosError(e);
  }
  got = static_cast<std::uint16_t>(n);
  return 0;
}

std::uint16_t WriteStream(HostFile f, const void* buffer, std::uint16_t count, std::uint16_t& written) {
  written = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (written < count) {
    DWORD n = 0;
    if (!::WriteFile(reinterpret_cast<HANDLE>(f), p + written, count - written, &n, nullptr)) {
      const DWORD e = ::GetLastError();
      if (e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL) return 0;
      // A reader that went away leaves nothing to write to.
      return e == ERROR_BROKEN_PIPE || e == ERROR_NO_DATA ? doserr::kWriteFault : win32::DosError(e);
    }
    if (n == 0) return 0;
    written = static_cast<std::uint16_t>(written + n);
  }
  return 0;
}

}  // namespace platform::host
