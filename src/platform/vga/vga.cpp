#include "platform/vga/vga.h"

#include <cmath>

namespace platform::vga {

// The DAC's 6-bit levels 0, 21, 42 and 63 are 00h, 55h, AAh and FFh.
const std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

std::uint64_t FrameAt(std::uint64_t ms) {
  return static_cast<std::uint64_t>(std::floor(static_cast<double>(ms) * kFramesPerSecond / 1000.0));
}

Phase PhaseAt(std::uint64_t ms) {
  std::uint64_t frame = FrameAt(ms);
  return Phase{(frame / kCursorHalfPeriodFrames) % 2 == 0, (frame / kBlinkHalfPeriodFrames) % 2 == 0};
}

std::uint64_t NextPhaseChange(std::uint64_t ms) {
  // Both periods are whole multiples of the cursor's half period.
  std::uint64_t next = (FrameAt(ms) / kCursorHalfPeriodFrames + 1) * kCursorHalfPeriodFrames;
  auto at = static_cast<std::uint64_t>(std::ceil(static_cast<double>(next) * 1000.0 / kFramesPerSecond));
  while (FrameAt(at) < next) ++at;
  while (at > ms + 1 && FrameAt(at - 1) >= next) --at;
  return at;
}

std::uint16_t CursorLines(std::uint16_t shape) {
  const int start_register = shape >> 8;
  if (start_register & 0x20) return 0;  // cursor off
  const int start = start_register & 0x1F;
  const int end = shape & 0x1F;
  if (start >= kCellHeight) return 0;
  std::uint16_t lines = 0;
  for (int line = 0; line < kCellHeight; ++line) {
    bool on = start <= end ? (line >= start && line <= end) : (line >= start || line <= end);
    if (on) lines = static_cast<std::uint16_t>(lines | (1u << line));
  }
  return lines;
}

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

Rgb RgbOf(std::uint32_t colour) {
  return Rgb{static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
             static_cast<std::uint8_t>(colour)};
}

void Put(std::uint8_t* pixel, Rgb c) {
  pixel[0] = c.r;
  pixel[1] = c.g;
  pixel[2] = c.b;
}

void DrawCell(const ScreenView& screen, Phase phase, int column, int row, std::uint16_t cursor_lines,
              std::uint8_t* picture) {
  const std::uint8_t* cell = screen.cells + (row * kColumns + column) * 2;
  const std::uint8_t code = cell[0];
  const std::uint8_t attribute = cell[1];
  const Rgb foreground = RgbOf(kPalette[attribute & 0x0F]);
  const Rgb background = RgbOf(kPalette[(attribute >> 4) & 0x07]);
  const bool glyph_shown = !(attribute & 0x80) || phase.blink_shown;
  const bool line_graphics = code >= 0xC0 && code <= 0xDF;
  const std::uint8_t* glyph = screen.font->data() + code * kCellHeight;
  for (int line = 0; line < kCellHeight; ++line) {
    std::uint8_t* out = picture + ((row * kCellHeight + line) * kWidth + column * kCellWidth) * 3;
    if (cursor_lines & (1u << line)) {
      for (int dot = 0; dot < kCellWidth; ++dot) Put(out + dot * 3, foreground);
      continue;
    }
    const std::uint8_t bits = glyph_shown ? glyph[line] : 0;
    for (int dot = 0; dot < 8; ++dot) Put(out + dot * 3, (bits & (0x80 >> dot)) ? foreground : background);
    Put(out + 8 * 3, line_graphics && (bits & 0x01) ? foreground : background);
  }
}

}  // namespace

void Render(const ScreenView& screen, Phase phase, Picture& picture) {
  picture.resize(kPictureBytes);
  const std::uint16_t lines = phase.cursor_on ? CursorLines(screen.cursor_shape) : 0;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      bool cursor_here = column == screen.cursor_column && row == screen.cursor_row;
      DrawCell(screen, phase, column, row, cursor_here ? lines : 0, picture.data());
    }
}

std::uint32_t PixelAt(const Picture& picture, int x, int y) {
  const std::uint8_t* p = picture.data() + (static_cast<std::size_t>(y) * kWidth + x) * 3;
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

}  // namespace platform::vga
