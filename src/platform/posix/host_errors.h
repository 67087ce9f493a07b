// The POSIX room's own: host errors as DOS error codes, and what its files
// share.
#pragma once

#include <cstdint>
#include <string>

struct stat;

namespace platform {

struct FileStamp;

// The DOS error for a host errno; the errno is kept as the system's words
// for it (host::ErrorWords).
std::uint16_t DosErrorFromErrno(int err);

// The DOS error of a failed read or write: EBADF is a handle without that
// access (5), not a handle that is not open.
std::uint16_t ReadWriteError(int err);

// A refusal of the room's own, DOS's `error`, kept with the errno that says
// why (0 for none: a FIFO refused has no word of the system's).
std::uint16_t KeepError(std::uint16_t error, int err);

namespace host {

// False also for a file nobody may write: as with DOS's read-only attribute,
// it refuses write access to every user, root included.
bool Writable(const std::string& path);
FileStamp StampOf(const struct stat& st);
// Opens a file by name (`flags` as open's, O_CLOEXEC added) without ever
// waiting on it: only a regular file is opened (anything else is refused at
// once with 5, access denied), and its descriptor blocks again once it is
// known to be one.
std::uint16_t OpenRegular(const std::string& path, int flags, int& fd);

}  // namespace host
}  // namespace platform
