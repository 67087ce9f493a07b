// A PC with no screen and no keyboard, for commands that run without a
// terminal: DOS's standard handles are the process's standard input, output
// and error, waits are real time, and what the program left on its screen
// (if anything) goes to standard error as plain text at the end.
#pragma once

#include <cstdint>

#include "platform/console/host.h"
#include "platform/runtime/pc.h"

namespace platform {

class BatchHost : public Host {
 public:
  // A run on this host: the standard handles on the process's own streams.
  RunOptions Options() const;

  void Present(const ScreenView& screen) override;
  void Changed(const ScreenView& screen, Keyboard& keyboard) override;
  void Poll(Keyboard& keyboard) override;
  // No key will ever come: the run is ended as by Ctrl-Break.
  void WaitForInput(Keyboard& keyboard) override;
  void Sleep(std::uint32_t ms, Keyboard& keyboard) override;
  std::uint32_t MillisSinceMidnight() override;
  void Spin(Keyboard& keyboard) override;
  void Finish(const ScreenView& screen) override;
};

}  // namespace platform
