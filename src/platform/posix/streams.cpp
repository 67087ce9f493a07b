// Standard handles redirected to the host's own streams: bytes go in order
// through the descriptor, with no position of their own, so that pipes work.
#include <unistd.h>

#include <cerrno>

#include "platform/dos/host_files.h"
#include "platform/dos/names.h"
#include "platform/posix/host_errors.h"

namespace platform::host {

HostFile StreamFile(int descriptor) { return descriptor; }

std::uint16_t ReadStream(HostFile f, void* buffer, std::uint16_t count, std::uint16_t& got) {
  got = 0;
  for (;;) {
    ssize_t n = ::read(static_cast<int>(f), buffer, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno);
    got = static_cast<std::uint16_t>(n);
    return 0;
  }
}

std::uint16_t WriteStream(HostFile f, const void* buffer, std::uint16_t count, std::uint16_t& written) {
  written = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (written < count) {
    ssize_t n = ::write(static_cast<int>(f), p + written, count - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (errno == ENOSPC || errno == EDQUOT) return 0;
      // A reader that went away leaves nothing to write to.
      return errno == EPIPE ? doserr::kWriteFault : DosErrorFromErrno(errno);
    }
    written = static_cast<std::uint16_t>(written + n);
  }
  return 0;
}

}  // namespace platform::host
