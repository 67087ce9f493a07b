// The video BIOS (interrupt 10h) and the BIOS clock (interrupt 1Ah).
#include <algorithm>
#include <cstring>

#include "platform/console/console.h"
#include "platform/console/rom_font.h"

namespace platform {
namespace {

constexpr std::uint32_t kTicksPerDay = 0x1800B0;  // 18.2 ticks a second
constexpr std::uint32_t kMsPerDay = 86400000;

}  // namespace

void VideoInterrupt(ConsoleState& s, Registers& r, void* address) {
  switch (r.ah()) {
    case 0x00:
      VideoSetMode(s, r.al());
      break;
    case 0x01:
      s.cursor_shape = r.cx;
      s.crtc_cursor = r.cx;
      break;
    case 0x02:
      if (r.dh() < kRows && r.dl() < kColumns) {
        s.cursor_row = r.dh();
        s.cursor_col = r.dl();
      }
      break;
    case 0x03:
      r.dx = static_cast<std::uint16_t>((s.cursor_row << 8) | s.cursor_col);
      r.cx = s.cursor_shape;
      break;
    case 0x05:
      if (r.al() < 8) s.active_page = r.al();
      break;
    case 0x11:
      if ((r.al() == 0x10 || r.al() == 0x00) && address)
        VideoLoadFont(s, static_cast<const std::uint8_t*>(address), r.dx, r.cx, r.bh());
      break;
    default:
      break;
  }
}

void ClockInterrupt(ConsoleState& s, Registers& r) {
  if (r.ah() != 0x00) return;
  // A program that reads the clock again and again is waiting: the screen
  // is shown, and a little time passes.
  s.host.Present(ConsoleView(s));
  s.host.Spin(s.keyboard);
  std::uint64_t ms = s.host.MillisSinceMidnight() % kMsPerDay;
  auto ticks = static_cast<std::uint32_t>(ms * kTicksPerDay / kMsPerDay);
  r.cx = static_cast<std::uint16_t>(ticks >> 16);
  r.dx = static_cast<std::uint16_t>(ticks & 0xFFFF);
  r.set_al(ticks < s.last_ticks ? 1 : 0);  // the day rolled over since the last read
  s.last_ticks = ticks;
}

void VideoSetMode(ConsoleState& s, std::uint8_t mode) {
  // Every text mode is the 80x25 colour text mode of this PC.
  (void)mode;
  if (!(mode & 0x80)) {
    for (int i = 0; i < 8 * 4096; i += 2) {
      s.vram[i] = ' ';
      s.vram[i + 1] = 0x07;
    }
  }
  s.active_page = 0;
  s.cursor_col = s.cursor_row = 0;
  s.cursor_shape = 0x0607;
  s.crtc_cursor = kModeCursorLines;
  VideoLoadFont(s, RomFont8x16().data(), 0, 256, 16);
  s.host.Changed(ConsoleView(s), s.keyboard);
}

void VideoLoadFont(ConsoleState& s, const std::uint8_t* table, int first, int count, int height) {
  if (height <= 0 || height > 32) return;
  for (int g = 0; g < count && first + g < 256; ++g) {
    std::uint8_t* glyph = s.font.data() + (first + g) * 16;
    std::memset(glyph, 0, 16);
    std::memcpy(glyph, table + g * height, static_cast<std::size_t>(std::min(height, 16)));
  }
  const auto& rom = RomFont8x16();
  for (int c = 0; c < 256; ++c)
    s.standard_glyph[c] = std::memcmp(s.font.data() + c * 16, rom.data() + c * 16, 16) == 0;
}

}  // namespace platform
