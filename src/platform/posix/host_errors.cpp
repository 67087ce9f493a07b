// The POSIX host's errors as DOS's, and the system's words for the last one.
#include "platform/posix/host_errors.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos/host_files.h"
#include "platform/dos/names.h"

namespace platform {
namespace {

// The errno of the last error the seam met, as errno itself is: the calling
// thread's (reader threads have their own).
thread_local int kept_errno = 0;

}  // namespace

std::uint16_t KeepError(std::uint16_t error, int err) {
  kept_errno = err;
  return error;
}

std::uint16_t ReadWriteError(int err) { return err == EBADF ? doserr::kAccessDenied : DosErrorFromErrno(err); }

namespace host {

void ForgetError() { kept_errno = 0; }

std::string ErrorWords() { return kept_errno != 0 ? std::strerror(kept_errno) : std::string(); }

}  // namespace host

std::uint16_t DosErrorFromErrno(int err) {
  if (err != 0) kept_errno = err;
  switch (err) {
    case 0: return 0;
    case ENOENT: return doserr::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return doserr::kPathNotFound;
    case EMFILE:
    case ENFILE: return doserr::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return doserr::kAccessDenied;
    case EBADF: return doserr::kInvalidHandle;
    case ENOMEM: return doserr::kInsufficientMemory;
    case EXDEV: return doserr::kNotSameDevice;
    case EEXIST:
    case ENOTEMPTY: return doserr::kFileExists;
    case ENOSPC:
    case EDQUOT: return doserr::kDiskFull;
    case EIO: return doserr::kGeneralFailure;
    case EINVAL: return doserr::kInvalidFunction;
    default: return doserr::kGeneralFailure;
  }
}

}  // namespace platform
