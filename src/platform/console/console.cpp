// The console: the 80x25 screen in video memory, the cursor and the current
// attribute, the write rules, and the keyboard with the two-code scheme for
// extended keys.
#include <cstring>
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/rom_font.h"

namespace platform {

void ConsoleStart(ConsoleState& s) {
  for (int i = 0; i < kVideoBytes; i += 2) {
    s.vram[i] = ' ';
    s.vram[i + 1] = 0x07;
  }
  VideoLoadFont(s, RomFont8x16().data(), 0, 256, 16);
  s.text_attr = s.vram[1] & 0x7F;  // the attribute under the cursor, blink cleared
}

ScreenView ConsoleView(const ConsoleState& s) {
  ScreenView v;
  v.cells = s.vram.data() + s.active_page * 4096;
  v.cursor_column = s.cursor_col;
  v.cursor_row = s.cursor_row;
  std::uint8_t start = s.cursor_shape >> 8;
  v.cursor_visible = (start & 0x20) == 0 && (start & 0x1F) < 16;
  v.cursor_shape = s.crtc_cursor;
  v.font = &s.font;
  v.standard_glyph = &s.standard_glyph;
  return v;
}

std::uint8_t* ConsoleCell(ConsoleState& s, int col, int row) {
  return s.vram.data() + s.active_page * 4096 + (row * kColumns + col) * 2;
}

void ConsoleNewLine(ConsoleState& s, std::uint8_t scroll_attr) {
  if (++s.cursor_row >= kRows) {
    s.cursor_row = kRows - 1;
    ConsoleScrollUp(s, scroll_attr);
  }
}

void ConsoleScrollUp(ConsoleState& s, std::uint8_t attr) {
  std::uint8_t* top = ConsoleCell(s, 0, 0);
  std::memmove(top, top + kColumns * 2, (kRows - 1) * kColumns * 2);
  for (int c = 0; c < kColumns; ++c) {
    std::uint8_t* cell = ConsoleCell(s, c, kRows - 1);
    cell[0] = ' ';
    cell[1] = attr;
  }
}

void ConsolePut(ConsoleState& s, std::uint8_t c) {
  switch (c) {
    case 7:
      s.host.Beep();
      return;
    case 8:
      if (s.cursor_col > 0) --s.cursor_col;
      return;
    case 10:
      ConsoleNewLine(s, s.text_attr);
      return;
    case 13:
      s.cursor_col = 0;
      return;
    default: {
      std::uint8_t* cell = ConsoleCell(s, s.cursor_col, s.cursor_row);
      cell[0] = c;
      cell[1] = s.text_attr;
      if (++s.cursor_col >= kColumns) {
        s.cursor_col = 0;
        ConsoleNewLine(s, s.text_attr);
      }
    }
  }
}

void ConsoleChanged(ConsoleState& s) { s.host.Changed(ConsoleView(s), s.keyboard); }

// Ctrl-Break is acted on at the next console write or key read: "^C" and a
// line end, and the program ends with exit code 255, the screen untouched.
void CheckBreak(ConsoleState& s) {
  if (!s.keyboard.BreakRequested()) return;
  s.keyboard.ClearBreak();
  s.keyboard.Clear();
  s.saved_scan = -1;
  for (char c : std::string_view("^C\r\n")) ConsolePut(s, static_cast<std::uint8_t>(c));
  s.host.Present(ConsoleView(s));
  throw HaltSignal{255};
}

void ConsoleClear(ConsoleState& s) {
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      std::uint8_t* cell = ConsoleCell(s, c, r);
      cell[0] = ' ';
      cell[1] = s.text_attr;
    }
  s.cursor_col = s.cursor_row = 0;
  ConsoleChanged(s);
}

bool ConsoleKeyPressed(ConsoleState& s) {
  if (s.saved_scan >= 0) return true;
  s.host.Present(ConsoleView(s));
  s.host.Poll(s.keyboard);
  return !s.keyboard.Empty();
}

std::uint8_t ConsoleReadKey(ConsoleState& s) {
  if (s.saved_scan >= 0) {
    auto scan = static_cast<std::uint8_t>(s.saved_scan);
    s.saved_scan = -1;
    return scan;
  }
  CheckBreak(s);
  if (s.keyboard.Empty()) {
    s.host.Present(ConsoleView(s));
    while (s.keyboard.Empty() && !s.keyboard.BreakRequested()) s.host.WaitForInput(s.keyboard);
  }
  CheckBreak(s);
  KeyStroke k = s.keyboard.Pop();
  if (k.ascii == 0) s.saved_scan = k.scan;
  return k.ascii;
}

void ConsoleDelay(ConsoleState& s, std::uint32_t ms) {
  s.host.Present(ConsoleView(s));
  s.host.Sleep(ms, s.keyboard);
}

}  // namespace platform
