// The POSIX room's own: host errors as DOS error codes, and what its files
// share.
#pragma once

#include <cstdint>
#include <string>

struct stat;

namespace platform {

struct FileStamp;

// The DOS error for a host errno.
std::uint16_t DosErrorFromErrno(int err);

namespace host {

// False also for a file nobody may write: as with DOS's read-only attribute,
// it refuses write access to every user, root included.
bool Writable(const std::string& path);
FileStamp StampOf(const struct stat& st);

}  // namespace host
}  // namespace platform
