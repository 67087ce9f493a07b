// A look at the terminal host by hand, not run with the tests:
//   varnek_terminal_tests --gtest_also_run_disabled_tests --gtest_filter='TerminalProbe.*'
// It shows every code page 437 glyph, the colours, the look-alikes of the
// custom glyphs with the marker animation, and the keys as they are decoded.
// Esc or Ctrl-C ends it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "platform/terminal/terminal_host.h"

namespace platform {
namespace {

struct ProbeScreen {
  std::array<std::uint8_t, kScreenBytes> cells{};
  std::array<bool, 256> standard{};
  int cursor_column = 0, cursor_row = 0;

  void Put(int row, int column, std::uint8_t code, std::uint8_t attr) {
    cells[2 * (row * kColumns + column)] = code;
    cells[2 * (row * kColumns + column) + 1] = attr;
  }
  void Text(int row, int column, const std::string& text, std::uint8_t attr = 0x07) {
    for (std::size_t i = 0; i < text.size(); ++i)
      Put(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr);
  }
  ScreenView View() const {
    ScreenView v;
    v.cells = cells.data();
    v.standard_glyph = &standard;
    v.cursor_column = cursor_column;
    v.cursor_row = cursor_row;
    v.cursor_visible = true;
    return v;
  }
};

TEST(TerminalProbe, DISABLED_Show) {
  auto host = TerminalHost::Open();
  ProbeScreen s;
  for (int i = 0; i < kColumns * kRows; ++i) s.Put(i / kColumns, i % kColumns, ' ', 0x07);
  s.standard.fill(true);
  for (int code = 160; code <= 170; ++code) s.standard[code] = false;  // the custom font
  s.Text(0, 0, "Terminal probe: Esc or Ctrl-C ends it", 0x1F);
  for (int code = 0; code < 256; ++code) s.Put(2 + code / 32, 2 * (code % 32), static_cast<std::uint8_t>(code), 0x07);
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 16; ++fg) {
      s.Put(11 + bg, 2 * fg, 'X', static_cast<std::uint8_t>(bg << 4 | fg));
      s.Put(11 + bg, 2 * fg + 1, 'x', static_cast<std::uint8_t>(bg << 4 | fg));
    }
  s.Text(11, 40, "blink:", 0x07);
  s.Text(11, 47, "BLINK", 0x8E);
  s.Text(13, 40, "custom 160-170:", 0x07);
  for (int code = 160; code <= 170; ++code) s.Put(13, 56 + (code - 160), static_cast<std::uint8_t>(code), 0x0E);
  s.Text(15, 40, "marker:", 0x07);
  s.Put(24, 79, 'Z', 0x4F);  // the bottom-right cell
  s.cursor_row = 20;
  s.cursor_column = 0;

  Keyboard keyboard;
  int frame = 0;
  for (;;) {
    s.Put(15, 48, static_cast<std::uint8_t>(167 + frame % 4), 0x0F);
    ++frame;
    host->Present(s.View());
    host->Sleep(120, keyboard);
    if (keyboard.BreakRequested()) break;
    bool done = false;
    while (!keyboard.Empty()) {
      KeyStroke k = keyboard.Pop();
      char line[40];
      std::snprintf(line, sizeof line, "key %3d/%3d   ", k.ascii, k.scan);
      s.Text(20, 0, line, 0x0A);
      s.cursor_column = 14;
      if (k.ascii == 27) done = true;
    }
    if (done) break;
  }
  host->Finish(s.View());
}

}  // namespace
}  // namespace platform
