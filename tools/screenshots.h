// Screens of the program as a VGA shows them: the program runs on the
// scripted console on a demo board, a list of keys is typed, and the screen
// is taken at the moment named, drawn by the VGA renderer.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console/host.h"
#include "platform/scripted/scripted_host.h"
#include "platform/vga/vga.h"

namespace screenshots {

// The screen at one moment, with the font and cursor it was shown with.
struct Screen {
  std::array<std::uint8_t, platform::kScreenBytes> cells{};
  std::array<std::uint8_t, platform::kFontBytes> font{};
  int cursor_column = 0;
  int cursor_row = 0;
  std::uint16_t cursor_shape = 0;
  platform::ScreenView View() const;
};

struct Shot {
  std::string name;        // the PNG's file name
  bool first_run = false;  // a board without VARNEK.CNF: the first-run questions
  std::vector<platform::ScriptedKey> keys;
  // The screen is taken at the first wait of the program (a key read, a
  // delay) once every key has been read, and, when `glyph` is 0 to 255,
  // once the cell at `column`, `row` (1-based) shows that character.
  int glyph = -1;
  int column = 0;
  int row = 0;
  platform::vga::Phase phase;  // the blink phase it is drawn in
};

// The README's screens: the list with the marker, the record view, a form
// with an ANSI template, the first-run questions.
std::vector<Shot> ReadmeShots();

// Runs the program for `shot` on a demo board made in `board_dir` (which is
// emptied first) and returns the screen at the shot's moment. Throws
// std::runtime_error when the program ends before it.
Screen Take(const Shot& shot, const std::filesystem::path& board_dir);

// The screen drawn as the VGA shows it.
platform::vga::Picture Draw(const Screen& screen, platform::vga::Phase phase);

}  // namespace screenshots
