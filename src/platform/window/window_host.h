// The PC's screen in a window of its own: the VGA text screen drawn pixel
// for pixel (platform/vga), scaled by a whole number, through SDL2; keys
// from the window's keyboard through the terminal's key table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/console/host.h"
#include "platform/vga/vga.h"

namespace platform {

class WindowHost : public Host {
 public:
  // Opens the window. Throws std::runtime_error with a message for the user
  // when no window can be opened (no display, no video driver).
  static std::unique_ptr<WindowHost> Open();
  ~WindowHost() override;

  void Present(const ScreenView& screen) override;
  void Changed(const ScreenView& screen, Keyboard& keyboard) override;
  void Poll(Keyboard& keyboard) override;
  void WaitForInput(Keyboard& keyboard) override;
  void Sleep(std::uint32_t ms, Keyboard& keyboard) override;
  std::uint32_t MillisSinceMidnight() override;
  void Spin(Keyboard& keyboard) override;
  // A window has no bell: the terminal it was started from rings, if any.
  void Beep() override;
  // Closes the window and writes what the program left on its screen to
  // standard output, where it stays readable.
  void Finish(const ScreenView& screen) override;

  // The whole number the picture is scaled by.
  int Scale() const;
  // What the window shows now, at its size (Scale() x 720 by Scale() x 400),
  // read back from the window; and the blink phase it was drawn with.
  vga::Picture ReadWindow(int& width, int& height);
  vga::Phase ShownPhase() const;
  // Paints the whole window in one colour behind the host's back, as a
  // window system that lost the window's pixels leaves it (tests).
  void PaintOver(std::uint32_t rgb);
  // Called at each wait of the program (a delay; a key read, and again each
  // time the window is drawn anew while it waits), after the screen has been
  // shown: a test looks at the window there and sends keys.
  void SetWaitHook(std::function<void()> hook);

  struct Impl;

 private:
  explicit WindowHost(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
