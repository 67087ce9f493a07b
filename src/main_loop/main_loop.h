// The program's entry point on a PC.
#pragma once

#include "platform/runtime/pc.h"

namespace varnek {

// The main program: start-up, the main loop and the shutdown.
void RunVarnek(platform::Pc& pc);

}  // namespace varnek
