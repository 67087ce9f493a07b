// Which file a name leads to, as the host tells files apart (a POSIX inode,
// a Windows file index): a file replaced under its name gets another. Each
// host's tests implement it (tests/platform/posix, tests/platform/win32).
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

// 0 when no file has the name.
std::uint64_t FileIdentity(const std::string& path);

}  // namespace testing_support
