#include <windows.h>

#include <gtest/gtest.h>

#include "platform/dos/host_clock.h"
#include "platform/win32/win32_clock.h"

namespace platform {
namespace {

double MillisSince(const LARGE_INTEGER& start) {
  LARGE_INTEGER frequency, now;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The system's Sleep may end up to a tick early: a wait never does, for
// lengths below, at and above the system's tick.
TEST(Waits, NeverEndBeforeTheirTime) {
  for (std::uint32_t ms : {1u, 5u, 16u, 40u}) {
    LARGE_INTEGER start;
    ::QueryPerformanceCounter(&start);
    SleepMs(ms);
    EXPECT_GE(MillisSince(start), static_cast<double>(ms)) << ms << " ms";
  }
}

TEST(Waits, ACountdownRoundsUpAndEndsAtZero) {
  const win32::Countdown none(0);
  EXPECT_EQ(none.LeftMs(), 0u);
  const win32::Countdown wait(20);
  const DWORD first = wait.LeftMs();
  EXPECT_GE(first, 1u);
  EXPECT_LE(first, 20u);
  while (const DWORD left = wait.LeftMs()) ::Sleep(left);
  EXPECT_EQ(wait.LeftMs(), 0u);
}

}  // namespace
}  // namespace platform
