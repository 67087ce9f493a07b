// The screen as plain text, for a host that leaves it behind at the end of a
// run (on standard error, or on the terminal a window was started from).
#pragma once

#include <string>

#include "platform/console/host.h"

namespace platform {

// The rows in UTF-8, trailing blanks and blank rows at the end left out.
std::string ScreenLines(const ScreenView& screen);

}  // namespace platform
