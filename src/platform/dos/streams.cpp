// Standard handles redirected to the host's own streams: bytes go in order
// through the descriptor, with no position of their own, so that pipes work.
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"

namespace platform {

std::uint16_t StreamRead(OpenHandle& h, void* buffer, std::uint16_t count, std::uint16_t& got) {
  got = 0;
  for (;;) {
    ssize_t n = ::read(h.fd, buffer, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno);
    got = static_cast<std::uint16_t>(n);
    return 0;
  }
}

std::uint16_t StreamWrite(OpenHandle& h, const void* buffer, std::uint16_t count, std::uint16_t& written) {
  written = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (written < count) {
    ssize_t n = ::write(h.fd, p + written, count - written);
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

}  // namespace platform
