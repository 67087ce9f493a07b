// The rows of the custom font's glyphs 160 to 170, as the program's own
// table gives them: 16 rows each, top row first, bit 7 the leftmost dot.
// 167 to 170 are the frames of the list's pulsing marker.
#pragma once

#include <array>
#include <cstdint>

namespace testing_support {

using GlyphRows = std::array<std::uint8_t, 16>;

inline constexpr int kFirstCustomGlyph = 160;
inline constexpr std::array<GlyphRows, 11> kCustomGlyphRows = {{
    {0, 0, 0, 0, 0xF0, 0x80, 0x80, 0x80, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0x0F, 0x01, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x01, 0x01, 0x0F, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0xF0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0x70, 0x40, 0x40, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0x18, 0x18, 0x18, 0x38, 0x18, 0x10, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0x2C, 0x1C, 0x3C, 0x1C, 0x2C, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0x18, 0x18, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0x24, 0, 0, 0x24, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0x42, 0, 0, 0, 0, 0x42, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0x81, 0, 0, 0, 0, 0, 0, 0x81, 0, 0, 0, 0, 0},
}};

// The rows of custom glyph `code` (160 to 170).
constexpr const GlyphRows& CustomGlyphRows(int code) {
  return kCustomGlyphRows[static_cast<std::size_t>(code - kFirstCustomGlyph)];
}

}  // namespace testing_support
