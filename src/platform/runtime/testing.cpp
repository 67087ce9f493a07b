// The PC's seam for tests: it reaches into the state of one PC.
#include "platform/runtime/testing.h"

#include <utility>

#include "platform/runtime/state.h"

namespace platform {

void InjectDosFault(Pc& pc, DosFault fault) { pc.state().faults.push_back(fault); }

void ArmPowerLoss(Pc& pc, int writes) { pc.state().power.Arm(writes); }

void SetInterruptTrace(Pc& pc, InterruptTrace trace) { pc.state().trace = std::move(trace); }

}  // namespace platform
