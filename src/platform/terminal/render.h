// The terminal-independent half of showing the PC's screen on a terminal:
// which glyph a cell shows, which colours an attribute becomes, which cells
// changed since the last frame, and the screen as plain text at exit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/cells.h"
#include "platform/console/host.h"

namespace platform::terminal {

// What every host that shows cells shares (console/cells.h).
using platform::BuildFrame;
using platform::Cell;
using platform::ChangedRuns;
using platform::Frame;
using platform::GlyphFor;
using platform::GlyphSet;
using platform::Run;
using platform::SizeNotice;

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

// How a terminal takes characters: UTF-8, or one code page 437 byte each.
enum class Charset { kUtf8, kCp437 };

// Appends the bytes of one glyph. In code page 437 a glyph the code page
// lacks, or one whose byte the terminal acts on, is sent as '?': the frames
// of GlyphSet::kCp437 hold neither.
void AppendGlyph(char32_t glyph, Charset charset, std::string& out);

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
  // Clears the screen and puts the cursor home; empty where the terminal has
  // no such sequence.
  virtual std::string Clear() const { return {}; }
  // The clear fills with the background colour set (else with the terminal's own).
  virtual bool BackColorErase() const { return false; }
  virtual Charset Encoding() const { return Charset::kUtf8; }
  // The bytes that change what the terminal shows of the attributes from
  // `now` (nullptr: not known) to `want`. By default from the sequences
  // above, one after the other.
  virtual std::string ChangeColors(const CellColors* now, const CellColors& want, ColorDepth depth) const;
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

// The screen as text: the rows up to the last one that is not blank, each
// without its trailing blanks and ended by '\n'; empty for a blank screen.
std::string ScreenText(const Frame& frame, Charset charset = Charset::kUtf8);

}  // namespace platform::terminal
