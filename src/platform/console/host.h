// The seam below the PC: where its screen is shown and its keys come from.
// The hosts implement it: the system's console (the terminal on POSIX,
// platform/terminal; the Win32 console on Windows, platform/wincon), the
// window (platform/window), the batch host of the commands without a
// terminal (platform/batch) and the scripted console of the tests
// (platform/scripted).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

// One keystroke as the keyboard BIOS delivers it: the character code, and the
// scan code that matters when the character code is 0 (an extended key).
struct KeyStroke {
  std::uint8_t ascii = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// The BIOS keyboard buffer: room for 15 keystrokes, like the PC's; a key
// typed into a full buffer is lost. Ctrl-Break is a flag beside it.
class Keyboard {
 public:
  static constexpr int kCapacity = 15;

  bool Push(KeyStroke k);  // false when the buffer was full
  bool Empty() const { return count_ == 0; }
  int Count() const { return count_; }
  bool Full() const { return count_ == kCapacity; }
  KeyStroke Pop();         // requires !Empty()
  const KeyStroke& Front() const { return keys_[head_]; }
  void Clear() { head_ = count_ = 0; }

  void RequestBreak() { break_ = true; }
  bool BreakRequested() const { return break_; }
  void ClearBreak() { break_ = false; }

 private:
  std::array<KeyStroke, kCapacity> keys_{};
  int head_ = 0;
  int count_ = 0;
  bool break_ = false;
};

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kScreenBytes = kColumns * kRows * 2;  // 4000
constexpr int kFontBytes = 256 * 16;

// What a host needs to show the screen: display page 0 of text video memory
// (character, attribute; 160 bytes a row), the cursor, and for each character
// code whether the loaded font draws it with its standard glyph.
struct ScreenView {
  const std::uint8_t* cells = nullptr;  // kScreenBytes bytes
  int cursor_column = 0;                // 0-based
  int cursor_row = 0;                   // 0-based
  bool cursor_visible = true;
  // The cursor's lines as the CRT controller has them: the start line in the
  // high byte (bit 5 turns the cursor off), the end line in the low byte;
  // CH and CL as last set through the video BIOS, or mode 3's own lines
  // (13 to 14) after a mode set.
  std::uint16_t cursor_shape = 0x0D0E;
  const std::array<std::uint8_t, kFontBytes>* font = nullptr;  // the loaded font
  const std::array<bool, 256>* standard_glyph = nullptr;       // per code
};

class Host {
 public:
  virtual ~Host() = default;

  // The program waits (key read, key poll, delay): show the screen now.
  virtual void Present(const ScreenView& screen) = 0;
  // The screen changed during work with no wait; a host may show it, at most
  // about 60 times a second, and take input that arrived meanwhile.
  virtual void Changed(const ScreenView& screen, Keyboard& keyboard) {
    (void)screen;
    (void)keyboard;
  }
  // Takes what input has arrived, without waiting.
  virtual void Poll(Keyboard& keyboard) = 0;
  // Waits until the keyboard holds a key or a break is requested.
  virtual void WaitForInput(Keyboard& keyboard) = 0;
  // Lets ms milliseconds pass, taking input that arrives meanwhile.
  virtual void Sleep(std::uint32_t ms, Keyboard& keyboard) = 0;
  // Milliseconds since midnight, for the BIOS clock.
  virtual std::uint32_t MillisSinceMidnight() = 0;
  // One turn of a loop that polls the clock: lets a little time pass.
  virtual void Spin(Keyboard& keyboard) = 0;
  virtual void Beep() {}
  // The run is over: the host restores itself, leaving the last screen
  // readable where it can.
  virtual void Finish(const ScreenView& screen) { (void)screen; }
};

// The characters sent to the system's console: by default what it is
// known to take (UTF-8 with terminfo, code page 437 for a BBS terminal), or
// as asked (--charset). The Win32 console takes Unicode whatever is asked.
enum class ConsoleCharset { kDefault, kUtf8, kCp437 };

struct ConsoleSettings {
  ConsoleCharset charset = ConsoleCharset::kDefault;
};

// The system's own console as a host: the terminal on POSIX
// (platform/terminal), the Win32 console on Windows (platform/wincon); the
// build links the one of its system. Throws std::runtime_error with a
// message for the user when there is none to run on.
std::unique_ptr<Host> OpenConsoleHost(const ConsoleSettings& settings = {});

}  // namespace platform
