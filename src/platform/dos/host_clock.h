// The wall clock as the BIOS clock reads it, for hosts that run in real time.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since local midnight.
std::uint32_t LocalMillisSinceMidnight();

}  // namespace platform
