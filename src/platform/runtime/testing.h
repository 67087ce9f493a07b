// The PC's seam for tests: faults injected into DOS's functions, a power
// loss, and a look at every interrupt call. None of it is the program's:
// only tests include this, never a room of src/ outside the PC
// (tests/check_layering.sh), so the program cannot reach it.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/console/registers.h"
#include "platform/dos/faults.h"
#include "platform/runtime/pc.h"

namespace platform {

// Sees every interrupt call, with the registers as the program loaded them.
using InterruptTrace = std::function<void(std::uint8_t number, const Registers& in)>;

// DOS's function `fault.function` fails with `fault.error` at its next
// `fault.times` calls (kInKernelCopy for the copy inside the kernel).
void InjectDosFault(Pc& pc, DosFault fault);

// The power fails after the next `writes` writes to files (a move of a
// file's end counts as one): DOS answers nothing more (21, drive not ready),
// and once the run's files are closed every write not yet flushed is undone
// and files whose directory was not flushed are gone (dos/power_loss.h).
void ArmPowerLoss(Pc& pc, int writes);

// Calls `trace` before every interrupt call of the run; none ends it.
void SetInterruptTrace(Pc& pc, InterruptTrace trace);

}  // namespace platform
