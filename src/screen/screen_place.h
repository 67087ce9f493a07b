// A place on the 80x25 screen, 1-based as the cursor's moves take it: each
// screen names the places it writes at where it writes them.
#pragma once

#include "platform/runtime/pc.h"

namespace varnek {

struct ScreenPlace {
  int column;
  int row;
};

inline void GoTo(platform::Pc& pc, ScreenPlace place) { pc.GotoXY(place.column, place.row); }

}  // namespace varnek
