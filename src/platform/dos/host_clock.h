// The wall clock as the BIOS clock reads it, and real waits, for hosts that
// run in real time (each host room implements them).
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since local midnight.
std::uint32_t LocalMillisSinceMidnight();
// Lets ms milliseconds pass, never fewer.
void SleepMs(std::uint32_t ms);

}  // namespace platform
