// The faults a test injects into DOS: a function that fails with a given
// error where the host would not. DOS keeps them in its state and takes one
// at each call of the function; tests set them through the PC's test seam
// (platform/runtime/testing.h). The program never sees them: only the PC's
// own rooms include this (tests/check_layering.sh).
#pragma once

#include <cstdint>

namespace platform {

// The next call of DOS's function `function` (its AH value: 3Dh open, 3Fh
// read, ...) fails with `error`, `times` times in a row.
struct DosFault {
  std::uint8_t function = 0;
  std::uint16_t error = 0;
  int times = 1;
};

// The function number of CopyRecords' copy inside the kernel, for faults: a
// fault with error 1 (invalid function) stands for a filesystem that refuses
// it, and the records are copied through memory instead.
inline constexpr std::uint8_t kInKernelCopy = 0xF0;

}  // namespace platform
