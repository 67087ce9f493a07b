// Waits on Windows measured on the high-resolution counter, for the hosts
// that wait for their own events as well (the Win32 console).
#pragma once

#include <windows.h>

#include <cstdint>

namespace platform::win32 {

// A wait of `ms` milliseconds from now. The system's waits may end before
// their time (by up to a tick of its clock): the caller waits again for
// what is left until nothing is.
class Countdown {
 public:
  explicit Countdown(std::uint32_t ms);
  // What is left, in whole milliseconds rounded up; 0 once the time has passed.
  DWORD LeftMs() const;

 private:
  LARGE_INTEGER frequency_{}, start_{};
  long long ticks_ = 0;
};

}  // namespace platform::win32
