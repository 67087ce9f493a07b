// The real terminal: the PC's screen and keyboard on the controlling
// terminal (/dev/tty), through terminfo and ncurses, or as a BBS terminal in
// code page 437 (see terminal_type.h for which).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/console/host.h"

namespace platform {

class TerminalHost : public Host {
 public:
  // Opens the controlling terminal and sets it up for the PC's screen.
  // Throws std::runtime_error with a message for the user when there is no
  // terminal to run on.
  static std::unique_ptr<TerminalHost> Open(const ConsoleSettings& settings = {});
  ~TerminalHost() override;

  void Present(const ScreenView& screen) override;
  void Changed(const ScreenView& screen, Keyboard& keyboard) override;
  void Poll(Keyboard& keyboard) override;
  void WaitForInput(Keyboard& keyboard) override;
  void Sleep(std::uint32_t ms, Keyboard& keyboard) override;
  std::uint32_t MillisSinceMidnight() override;
  void Spin(Keyboard& keyboard) override;
  void Beep() override;
  void Finish(const ScreenView& screen) override;

  struct Impl;

 private:
  explicit TerminalHost(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
