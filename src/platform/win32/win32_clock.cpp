// The wall clock and real waits on Windows: the local time for the BIOS
// clock, and waits measured on the high-resolution counter.
#include <windows.h>

#include "platform/dos/host_clock.h"

namespace platform {

std::uint32_t LocalMillisSinceMidnight() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return ((now.wHour * 60u + now.wMinute) * 60u + now.wSecond) * 1000u + now.wMilliseconds;
}

// Sleep may end before its time (by up to a tick of the system's clock): the
// wait goes on until the counter says the time has passed.
void SleepMs(std::uint32_t ms) {
  LARGE_INTEGER frequency, start, now;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&start);
  const long long ticks = static_cast<long long>(ms) * frequency.QuadPart / 1000;
  for (;;) {
    ::QueryPerformanceCounter(&now);
    const long long left = ticks - (now.QuadPart - start.QuadPart);
    if (left <= 0) return;
    ::Sleep(static_cast<DWORD>((left * 1000 + frequency.QuadPart - 1) / frequency.QuadPart));
  }
}

}  // namespace platform
