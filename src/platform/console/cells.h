// The screen as a host shows it in cells: which glyph each cell shows (code
// page 437, and look-alikes of the program's own shapes), which cells
// changed since the last frame, and the notice for a screen too small. The
// terminal and the Windows console share it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/host.h"

namespace platform {

// Which characters a host can draw: any Unicode character one column wide,
// or only those of code page 437 (and a few more, as the Linux console's
// default font lists them), which every console font holds: the Linux
// console's and the Windows console's; or, on a terminal that takes code page
// 437 bytes (ANSI.SYS, SyncTERM), the code page's own characters other than
// those whose bytes it acts on (NUL, BEL, BS, HT, LF, CR, ESC), which show
// look-alikes from the code page.
enum class GlyphSet { kUnicode, kLinuxConsole, kCp437 };

// True for the bytes a code page 437 terminal acts on instead of drawing.
bool ActsOnCp437Terminal(std::uint8_t code);

// The glyph a cell's character shows. While the loaded font draws a code
// with a glyph of its own, codes 160-170 show look-alikes of the program's
// custom shapes, chosen from what the glyph set holds; every other code shows
// its code page 437 character.
char32_t GlyphFor(std::uint8_t code, bool standard_glyph, GlyphSet set = GlyphSet::kUnicode);

// One cell as a host shows it.
struct Cell {
  char32_t glyph = U' ';
  std::uint8_t attribute = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using Frame = std::array<Cell, kColumns * kRows>;

// The cells of the screen as they are to be shown.
void BuildFrame(const ScreenView& view, Frame& frame, GlyphSet set = GlyphSet::kUnicode);

// A stretch of changed cells on one row.
struct Run {
  int row = 0;
  int column = 0;
  int length = 0;
  friend bool operator==(const Run&, const Run&) = default;
};

// The cells of `next` that differ from `previous`, as runs from left to
// right, top to bottom; every row whole when there is no previous frame.
void ChangedRuns(const Frame* previous, const Frame& next, std::vector<Run>& runs);

// The notice shown while the host's screen (a terminal, a console window) is
// smaller than the PC's, wrapped into lines of at most `columns` characters.
std::vector<std::string> SizeNotice(int columns, int rows, const char* screen = "terminal");

}  // namespace platform
