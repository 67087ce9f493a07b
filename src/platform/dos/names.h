// DOS names on the host's disk: one resolver for every name the program
// gives to DOS (each host room has its own: platform/posix, platform/win32).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/dos/dos_errors.h"

namespace platform {

enum class Device { None, Con, Nul };

struct ResolvedName {
  std::uint16_t error = 0;  // 0, or the DOS error (3 for a missing directory on the way)
  Device device = Device::None;
  std::string host_path;    // where the name lies on the host
  bool exists = false;      // the last component names an existing entry
  // The name's drive letter, when no VARNEK_DRIVE_X maps it and the host has
  // no drive of its own by that letter (error 3).
  char unmapped_drive = 0;
};

// Resolves a DOS name, which ends at its first NUL: "\" and "/" separate
// components; "X:" takes the directory in VARNEK_DRIVE_X, above which ".."
// never climbs; a name without a drive and without a leading separator is
// relative to `cwd`. "CON" and "NUL" (with any extension, in any
// directory) are devices. On POSIX each component that has no exact match
// matches a directory entry case-insensitively, a drive not given in
// VARNEK_DRIVE_X is not found (3, with `unmapped_drive`), a name whose
// directory is missing on the way is not found (3) with `host_path` where it
// would lie, and a leading separator is the host's root; on Windows the names are the system's own (its drives, the root of
// the run's drive).
ResolvedName ResolveDosName(std::string_view name, const std::string& cwd,
                            const std::map<std::string, std::string>& env);

// The device a name's last component names ("CON", "NUL", any extension).
Device DeviceNamed(std::string_view component);

}  // namespace platform
