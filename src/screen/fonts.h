// The two screen fonts and the cursor shape, through the video BIOS.
#pragma once

#include <array>
#include <cstdint>

#include "platform/runtime/pc.h"

namespace varnek {

using FontTable = std::array<std::uint8_t, platform::kFontBytes>;

// The standard VGA 8x16 font of code page 437.
const FontTable& StandardFont();
// The standard font with glyphs 160-170 redrawn; 167-170 are the frames of
// the list browser's pulsing marker.
const FontTable& CustomFont();

enum class ScreenFont { Custom, Standard };

// Display page 0, 80x25 colour text mode (which clears the screen and resets
// the cursor shape), then the chosen font.
void LoadScreenFont(platform::Pc& pc, ScreenFont font);
// Visible: start line 7, end line 6. Hidden: start line 25, below the cell.
void SetCursorVisible(platform::Pc& pc, bool visible);

}  // namespace varnek
