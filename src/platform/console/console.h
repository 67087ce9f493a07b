// The inside of the PC's console: video memory, the cursor and the current
// attribute, the font, the keyboard buffer and the console device, with the
// operations on them that the BIOS, DOS and the run-time share. Only the
// platform's own modules include this.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/console/con_device.h"
#include "platform/console/host.h"
#include "platform/console/registers.h"

namespace platform {

inline constexpr int kVideoBytes = 65536;
// The cursor of text mode 3 on a VGA after a mode set: lines 13 and 14 of
// the 16-line cell, the underline, while the BIOS reports the shape 0607h
// (the underline of the CGA's 8-line cell).
inline constexpr std::uint16_t kModeCursorLines = 0x0D0E;

// Ends the run: thrown by the run-time's Halt and by a Ctrl-Break acted on
// here; it unwinds to Pc::Run, which returns the exit code.
struct HaltSignal {
  int exit_code;
};

struct ConsoleState {
  explicit ConsoleState(Host& h) : host(h) {}

  Host& host;
  std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(kVideoBytes);
  int cursor_col = 0;
  int cursor_row = 0;
  std::uint8_t text_attr = 0x07;
  std::uint8_t active_page = 0;
  std::uint16_t cursor_shape = 0x0607;  // as the BIOS keeps it (function 03h reads it back)
  // The cursor lines the CRT controller draws: a mode set loads mode 3's
  // own, function 01h the lines as given (this BIOS scales no shape).
  std::uint16_t crtc_cursor = kModeCursorLines;
  std::array<std::uint8_t, kFontBytes> font{};
  std::array<bool, 256> standard_glyph{};
  Keyboard keyboard;
  int saved_scan = -1;  // scan code of an extended key, read at the next ReadKey
  ConDevice con;
  std::uint32_t last_ticks = 0;  // the BIOS clock's last reading
};

// The console (console.cpp).
void ConsoleStart(ConsoleState& s);  // blank video memory, the ROM font, the attribute under the cursor
ScreenView ConsoleView(const ConsoleState& s);
std::uint8_t* ConsoleCell(ConsoleState& s, int col, int row);  // 0-based, on the active page
void ConsoleNewLine(ConsoleState& s, std::uint8_t scroll_attr);
void ConsolePut(ConsoleState& s, std::uint8_t c);  // one character at the cursor, with the write rules
void ConsoleScrollUp(ConsoleState& s, std::uint8_t attr);
void ConsoleClear(ConsoleState& s);  // the screen in the current attribute, the cursor home
void ConsoleChanged(ConsoleState& s);
void CheckBreak(ConsoleState& s);
bool ConsoleKeyPressed(ConsoleState& s);
std::uint8_t ConsoleReadKey(ConsoleState& s);  // character code, or 0 and the scan code at the next call
void ConsoleDelay(ConsoleState& s, std::uint32_t ms);

// The video BIOS (interrupt 10h) and the BIOS clock (interrupt 1Ah) (bios.cpp).
void VideoSetMode(ConsoleState& s, std::uint8_t mode);
void VideoLoadFont(ConsoleState& s, const std::uint8_t* table, int first, int count, int height);
void VideoInterrupt(ConsoleState& s, Registers& r, void* address);
void ClockInterrupt(ConsoleState& s, Registers& r);

}  // namespace platform
