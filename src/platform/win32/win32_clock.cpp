// The wall clock and real waits on Windows: the local time for the BIOS
// clock, and waits measured on the high-resolution counter.
#include <windows.h>

#include "platform/win32/win32_clock.h"

#include "platform/dos/host_clock.h"

namespace platform {

std::uint32_t LocalMillisSinceMidnight() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return ((now.wHour * 60u + now.wMinute) * 60u + now.wSecond) * 1000u + now.wMilliseconds;
}

LocalTime LocalNow() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return {now.wYear, static_cast<std::uint8_t>(now.wMonth), static_cast<std::uint8_t>(now.wDay),
          static_cast<std::uint8_t>(now.wHour), static_cast<std::uint8_t>(now.wMinute),
          static_cast<std::uint8_t>(now.wSecond)};
}

namespace win32 {

Countdown::Countdown(std::uint32_t ms) {
  ::QueryPerformanceFrequency(&frequency_);
  ::QueryPerformanceCounter(&start_);
  ticks_ = static_cast<long long>(ms) * frequency_.QuadPart / 1000;
}

DWORD Countdown::LeftMs() const {
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  const long long left = ticks_ - (now.QuadPart - start_.QuadPart);
  if (left <= 0) return 0;
  return static_cast<DWORD>((left * 1000 + frequency_.QuadPart - 1) / frequency_.QuadPart);
}

}  // namespace win32

void SleepMs(std::uint32_t ms) {
  const win32::Countdown wait(ms);
  while (const DWORD left = wait.LeftMs()) ::Sleep(left);
}

std::int64_t MonotonicMicros() {
  LARGE_INTEGER frequency, now;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&now);
  return now.QuadPart / frequency.QuadPart * 1000000 + now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
}

}  // namespace platform
