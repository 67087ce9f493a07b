// DOS names on the host's disk: one resolver for every name the program
// gives to DOS, and one table from host errors to DOS error codes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace platform {

enum class Device { None, Con, Nul };

// DOS error codes the platform reports.
namespace doserr {
inline constexpr std::uint16_t kInvalidFunction = 1;
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kInsufficientMemory = 8;
inline constexpr std::uint16_t kInvalidAccessCode = 12;
inline constexpr std::uint16_t kNotSameDevice = 17;
inline constexpr std::uint16_t kNoMoreFiles = 18;
inline constexpr std::uint16_t kWriteFault = 29;
inline constexpr std::uint16_t kReadFault = 30;
inline constexpr std::uint16_t kGeneralFailure = 31;
inline constexpr std::uint16_t kSharingViolation = 32;
inline constexpr std::uint16_t kLockViolation = 33;
inline constexpr std::uint16_t kDiskFull = 39;
inline constexpr std::uint16_t kFileExists = 80;
}  // namespace doserr

struct ResolvedName {
  std::uint16_t error = 0;  // 0, or the DOS error (3 for a missing directory on the way)
  Device device = Device::None;
  std::string host_path;    // where the name lies on the host
  bool exists = false;      // the last component names an existing entry
};

// Resolves a DOS name: "\" and "/" separate components; each component that
// has no exact match matches a directory entry case-insensitively; "X:" takes
// the directory in VARNEK_DRIVE_X (else path not found); a name without a
// drive and without a leading separator is relative to `cwd`; a leading
// separator is the host's root. "CON" and "NUL" (with any extension, in any
// directory) are devices.
ResolvedName ResolveDosName(std::string_view name, const std::string& cwd,
                            const std::map<std::string, std::string>& env);

// The DOS error for a host errno.
std::uint16_t DosErrorFromErrno(int err);

}  // namespace platform
