// The Windows room's own: DOS's open modes as the system's, for the files
// and the replacement that reopens them.
#pragma once

#include <windows.h>

#include <cstdint>

namespace platform::host {

// The sharing of DOS's open mode (bits 4-6) as CreateFileW's share mode, one
// to one: deny none is FILE_SHARE_READ | FILE_SHARE_WRITE, deny write
// FILE_SHARE_READ, deny read FILE_SHARE_WRITE, deny both 0; compatibility
// mode, which Windows has not, is deny none. False for the modes DOS has not
// (5-7).
bool ShareModeOf(std::uint8_t mode, DWORD& share);
// The access of DOS's open mode (bits 0-2): read, write, or both.
DWORD AccessOf(std::uint8_t mode);

}  // namespace platform::host
