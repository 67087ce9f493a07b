// The terminal-independent half of showing the PC's screen on a terminal:
// which glyph a cell shows, which colours an attribute becomes, which cells
// changed since the last frame, and the screen as plain text at exit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/host.h"

namespace platform::terminal {

// What the terminal can show, from its colour count.
enum class ColorDepth {
  kNone,    // no colours: bold, reverse and blink only
  k8,       // eight colours: the bright foregrounds as bold
  k16,      // sixteen colours: bright colours as bright colours
  k256,     // xterm's 256 colours: the nearest entries to the VGA palette
  kDirect,  // direct colour: the VGA palette's own RGB values
};

// The terminal's colours for a number of colours, color pairs and whether
// colour numbers are RGB values.
ColorDepth DepthFor(int colors, int color_pairs, bool direct_rgb);

// The VGA text palette, in the PC's colour order, as 0xRRGGBB.
extern const std::array<std::uint32_t, 16> kVgaPalette;

// One attribute byte on the terminal.
struct CellColors {
  int foreground = 0;  // colour number (an RGB value with kDirect)
  int background = 0;
  int pair = 0;        // colour pair: one per foreground/background combination
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const CellColors&, const CellColors&) = default;
};

CellColors ColorsFor(std::uint8_t attribute, ColorDepth depth);

// The number of colour pairs ColorsFor uses at this depth (pairs 0 to n-1).
int PairCount(ColorDepth depth);

// Which characters the terminal can draw: any Unicode character one column
// wide, or only those of the Linux console's default font (code page 437 and
// a few more, as its Unicode table lists them).
enum class GlyphSet { kUnicode, kLinuxConsole };

// The glyph a cell's character shows. While the loaded font draws a code
// with a glyph of its own, codes 160-170 show look-alikes of the program's
// custom shapes, chosen from what the glyph set holds; every other code shows
// its code page 437 character.
char32_t GlyphFor(std::uint8_t code, bool standard_glyph, GlyphSet set = GlyphSet::kUnicode);

// One cell as the terminal shows it.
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

// The escape sequences of a terminal, as its terminal description gives
// them. An empty string: the terminal has no such sequence.
class Controls {
 public:
  virtual ~Controls() = default;
  virtual std::string MoveTo(int row, int column) const = 0;  // 0-based
  virtual std::string MoveToColumn(int column) const = 0;     // on the cursor's row
  virtual std::string Normal() const = 0;                     // every attribute off, default colours
  virtual std::string Bold() const = 0;
  virtual std::string Blink() const = 0;
  virtual std::string Reverse() const = 0;
  virtual std::string Foreground(int color) const = 0;
  virtual std::string Background(int color) const = 0;
  // Writing the bottom-right cell leaves the screen as it is (else it
  // scrolls, and that cell is not written).
  virtual bool LastCellSafe() const = 0;
};

// What the terminal is known to show of the cursor and the attributes, as
// the painter left them.
struct Painted {
  bool colors_known = false;
  CellColors colors;
  int row = -1;  // -1: the cursor's place is not known
  int column = -1;
};

// Appends to `out` the bytes that paint the runs' cells of `frame` on a
// terminal that shows `painted`, and updates `painted`: the cursor is placed
// at the start of each run (the shorter way), and attributes and colours are
// sent only where they change.
void PaintRuns(const Frame& frame, const std::vector<Run>& runs, ColorDepth depth, const Controls& controls,
               Painted& painted, std::string& out);

// Appends the bytes that move the cursor to (row, column), the shorter way.
void PaintCursor(int row, int column, const Controls& controls, Painted& painted, std::string& out);

// Appends the bytes that set the colours of `attribute` from whatever the
// terminal shows, and notes them.
void PaintColors(std::uint8_t attribute, ColorDepth depth, const Controls& controls, Painted& painted,
                 std::string& out);

// UTF-8 for one character.
void AppendUtf8(char32_t ch, std::string& out);

// The screen as text: the rows up to the last one that is not blank, each
// without its trailing blanks and ended by '\n'; empty for a blank screen.
std::string ScreenText(const Frame& frame);

// The notice shown while the terminal is smaller than the PC's screen,
// wrapped into lines of at most `columns` characters.
std::vector<std::string> SizeNotice(int columns, int rows);

}  // namespace platform::terminal
