// The inside of one PC: its console, its DOS and what the run-time keeps.
// Only the platform's own modules include this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/runtime/pc.h"

namespace platform {

struct PcState : ConsoleState, DosState {
  PcState(Pc& owner, Host& h, RunOptions o)
      : ConsoleState(h), DosState(static_cast<ConsoleState&>(*this)), pc(owner), options(std::move(o)) {}

  Pc& pc;
  RunOptions options;
  // The console's text files.
  TextFile output;
  TextFile input;

  // Run-time.
  std::uint16_t io_result = 0;
  bool io_checking = true;
  std::uint8_t file_mode = 2;
  std::size_t heap_used = 0;
  InterruptTrace trace;
};

// The console's text-file driver (crt.cpp).
void AssignCrt(PcState& s, TextFile& t);

// Text files (text.cpp): a closed text record with its open routine, and the default driver.
void BindTextFile(PcState& s, TextFile& t, TextRoutine open);
void AssignDefaultDriver(PcState& s, TextFile& t);

}  // namespace platform
