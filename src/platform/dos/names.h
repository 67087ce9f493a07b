// DOS names on the host's disk: one resolver for every name the program
// gives to DOS, the same on every system (names.cpp); what it asks of the
// host is in host_files.h.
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

// Resolves a DOS name, which ends at its first NUL, by DOS's rules: "\" and
// "/" separate components; each component loses its trailing blanks and
// dots and the blanks before its extension's dot; "." and ".." are words of
// the name, taken before the disk is looked at; "X:" takes the directory in
// VARNEK_DRIVE_X as the whole drive, else the host's own drive by that
// letter (none on POSIX: 3, with `unmapped_drive`); a drive's current
// directory is its root, the host's drive that holds `cwd` excepted, whose
// is `cwd`; ".." never climbs above a drive's root. A name without a drive
// and without a leading separator is relative to `cwd`, a leading separator
// is the root of `cwd`'s drive, and "\\server\share" is the host's share,
// where it has one. "CON" and "NUL" (with any extension, in any directory)
// are devices. Each component that has no entry of exactly its name takes
// the entry equal to it but for the case of A to Z (the first in byte order
// where there are several), else the one the system itself finds by it; an
// empty last component is the directory itself. A name whose directory is
// missing (on the way, or the drive's own) is not found (3), with
// `host_path` where it would lie.
ResolvedName ResolveDosName(std::string_view name, const std::string& cwd,
                            const std::map<std::string, std::string>& env);

// The device a name's last component names ("CON", "NUL", any extension).
Device DeviceNamed(std::string_view component);

}  // namespace platform
