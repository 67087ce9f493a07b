// The standard VGA 8x16 font of code page 437, as the video BIOS holds it
// (generated at build time from the console font; see CMakeLists.txt).
#pragma once

#include <array>
#include <cstdint>

#include "platform/console/host.h"

namespace platform {

const std::array<std::uint8_t, kFontBytes>& RomFont8x16();

}  // namespace platform
