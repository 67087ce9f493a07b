// Run-length coded screen images and the one stored image of the program,
// the list screen.
#pragma once

#include <array>
#include <cstdint>

#include "platform/runtime/pc.h"

namespace varnek {

// Image codes (every other byte from 32 up is a character to draw).
//   0-15 foreground, 16-23 background (value - 16), 24 new row,
//   25 n: n + 1 blanks, 26 n c: n + 1 copies of c, 27 blink toggle,
//   28-31 nothing.
//
// Sets the console background to black (foreground and blink kept), clears
// the screen, then decodes `length` bytes of `source` into the cells that
// start at `offset` of the 64 KiB `segment`. Nothing is clipped: a write
// lands wherever the write position points, and positions wrap within the
// segment as 16-bit offsets do. A run code whose operands lie beyond
// `length` ends the decoding without drawing it.
void DrawScreenImage(platform::Pc& pc, const std::uint8_t* source, std::uint8_t* segment,
                     std::uint16_t offset, std::uint16_t length);

inline constexpr std::uint16_t kListScreenImageLength = 373;
// The list browser's screen: heading frame, help box, bottom line.
extern const std::array<std::uint8_t, kListScreenImageLength> ListScreenImage;

}  // namespace varnek
