// The picture of VGA text mode 3: 80x25 cells of 9x16 dots, 720x400 pixels,
// drawn from the cells, the loaded font, the cursor and the blink phase, as
// the VGA's attribute controller and CRT controller draw them. A pure
// function, shared by the window and the screenshots.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/console/host.h"

namespace platform::vga {

inline constexpr int kCellWidth = 9;    // eight dots from the font and a ninth
inline constexpr int kCellHeight = 16;  // scan lines 0-15
inline constexpr int kWidth = kColumns * kCellWidth;    // 720
inline constexpr int kHeight = kRows * kCellHeight;     // 400

// The 16 colours of the text attribute, as the VGA's default palette shows
// them, 0xRRGGBB (colour 6 is brown, not dark yellow).
extern const std::array<std::uint32_t, 16> kPalette;

// The VGA counts frames at its vertical rate, 70.086 Hz in mode 3 (a dot
// clock of 28.322 MHz, 900 dots by 449 lines): the cursor is on for 8
// frames and off for 8, blinking characters are shown for 16 frames and
// hidden for 16.
inline constexpr double kFramesPerSecond = 28322000.0 / (900.0 * 449.0);
inline constexpr std::uint64_t kCursorHalfPeriodFrames = 8;
inline constexpr std::uint64_t kBlinkHalfPeriodFrames = 16;

struct Phase {
  bool cursor_on = true;      // the cursor's lines are drawn
  bool blink_shown = true;    // blinking characters show their glyphs
  friend bool operator==(const Phase&, const Phase&) = default;
};

// The frame counter at `ms` milliseconds after the display started, and the
// blink phase of that frame.
std::uint64_t FrameAt(std::uint64_t ms);
Phase PhaseAt(std::uint64_t ms);
// The first millisecond after `ms` at which the phase changes.
std::uint64_t NextPhaseChange(std::uint64_t ms);

// The scan lines of the cell that the cursor covers, for the CRT
// controller's start line (high byte) and end line (low byte): bit i set
// for line i. Line l is drawn when start <= l <= end, so a start line below
// the cell (16 or more) or bit 5 of the start byte shows no cursor. A start
// line after the end line shows no cursor on a VGA either; here it shows the
// split block an EGA draws, from the start line to the bottom of the cell
// and from the top to the end line, so that the SysOp sees where the typing
// goes (the program's visible shape, start 7 and end 6, is the whole cell).
std::uint16_t CursorLines(std::uint16_t shape);

// One picture: kWidth x kHeight pixels, three bytes each (R, G, B), rows
// from the top.
using Picture = std::vector<std::uint8_t>;
inline constexpr std::size_t kPictureBytes = static_cast<std::size_t>(kWidth) * kHeight * 3;

// Draws the screen into `picture` (resized to kPictureBytes). Each cell: the
// glyph's eight dots in the foreground colour on the background colour; the
// ninth dot is the background, except for codes C0h-DFh (the line-drawing
// characters), where it repeats the eighth so that lines join. Attribute bit
// 7 blinks the character: while blinking characters are hidden, its dots
// show the background. The cursor is drawn over its cell's nine dots in the
// cell's foreground colour while the cursor is on.
void Render(const ScreenView& screen, Phase phase, Picture& picture);

// The colour of one pixel of a picture, 0xRRGGBB.
std::uint32_t PixelAt(const Picture& picture, int x, int y);

}  // namespace platform::vga
