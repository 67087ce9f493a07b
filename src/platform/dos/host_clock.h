// The wall clock as the BIOS clock reads it, and real waits, for hosts that
// run in real time (each host room implements them).
#pragma once

#include <cstdint>

#include "platform/dos/dos_values.h"

namespace platform {

// Milliseconds since local midnight.
std::uint32_t LocalMillisSinceMidnight();
// The local date and time.
LocalTime LocalNow();
// Lets ms milliseconds pass, never fewer.
void SleepMs(std::uint32_t ms);
// Microseconds on a clock that only goes forward, from no particular start.
std::int64_t MonotonicMicros();

}  // namespace platform
