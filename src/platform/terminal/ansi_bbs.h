// The built-in description of a BBS terminal: one that shows code page 437
// bytes and takes ANSI.SYS's sequences (SyncTERM, NetRunner, a DOS terminal
// program behind a telnet-to-serial bridge), which has no terminfo entry.
//
// - The cursor is placed with ESC [ row ; column H; there is no sequence for
//   a column alone (ANSI.SYS has none).
// - Colours are ANSI.SYS's: ESC [ 0 ; ... m with the eight colours, bold for
//   the bright foregrounds and blink for the blink bit, which is how these
//   terminals set the PC attribute's own bits (SGR 1 sets the intensity bit,
//   SGR 5 the blink bit): an attribute byte comes out as itself.
// - Such a terminal wraps as soon as column 80 is written, so the bottom-right
//   cell is never written: it would scroll the screen. (SyncTERM could be
//   told to stop wrapping, DECAWM, but ANSI.SYS would not.)
// - ESC [ 2 J clears with the colours set.
// - Every cell is one code page 437 byte (GlyphSet::kCp437 keeps the bytes
//   the terminal acts on out of the frames).
#pragma once

#include <string>

#include "platform/terminal/render.h"

namespace platform::terminal {

class AnsiBbsControls : public Controls {
 public:
  std::string MoveTo(int row, int column) const override;
  std::string MoveToColumn(int column) const override;
  std::string Normal() const override { return "\x1b[0m"; }
  std::string Bold() const override { return "\x1b[1m"; }
  std::string Blink() const override { return "\x1b[5m"; }
  std::string Reverse() const override { return "\x1b[7m"; }
  std::string Foreground(int color) const override;
  std::string Background(int color) const override;
  bool LastCellSafe() const override { return false; }
  std::string Clear() const override { return "\x1b[2J"; }
  bool BackColorErase() const override { return true; }
  Charset Encoding() const override { return Charset::kCp437; }
  // One ESC [ ... m for the whole change: a serial line is slow.
  std::string ChangeColors(const CellColors* now, const CellColors& want, ColorDepth depth) const override;
};

// The colours such a terminal shows: eight, the bright ones by bold.
constexpr ColorDepth kAnsiBbsDepth = ColorDepth::k8;

// The cursor hidden and shown again (SyncTERM; ANSI.SYS ignores the mode).
inline constexpr const char* kAnsiBbsHideCursor = "\x1b[?25l";
inline constexpr const char* kAnsiBbsShowCursor = "\x1b[?25h";

// SyncTERM's DoorWay mode, on for the run: every key without a character
// comes as NUL and the PC's scan code, Alt with a letter among them, which
// SyncTERM would otherwise take for itself (Alt-D starts a download). Only
// Alt-Z still opens SyncTERM's menu. Terminals without the mode ignore it.
inline constexpr const char* kDoorWayOn = "\x1b[=255h";
inline constexpr const char* kDoorWayOff = "\x1b[=255l";

// The size a terminal that reports none is taken to have: a serial line or
// a bare pseudo-terminal says nothing, and BBS terminals show 80x25.
constexpr int kAssumedColumns = 80;
constexpr int kAssumedRows = 25;

}  // namespace platform::terminal
