// The video BIOS (interrupt 10h) and the BIOS clock (interrupt 1Ah).
#include <cstring>

#include "platform/dos.h"
#include "platform/state.h"

namespace platform {
namespace {

constexpr std::uint32_t kTicksPerDay = 0x1800B0;  // 18.2 ticks a second
constexpr std::uint32_t kMsPerDay = 86400000;

void VideoInterrupt(PcState& s, Registers& r, void* address) {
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

void ClockInterrupt(PcState& s, Registers& r) {
  if (r.ah() != 0x00) return;
  // A program that reads the clock again and again is waiting: the screen
  // is shown, and a little time passes.
  s.host.Present(s.pc.View());
  s.host.Spin(s.keyboard);
  std::uint64_t ms = s.host.MillisSinceMidnight() % kMsPerDay;
  auto ticks = static_cast<std::uint32_t>(ms * kTicksPerDay / kMsPerDay);
  r.cx = static_cast<std::uint16_t>(ticks >> 16);
  r.dx = static_cast<std::uint16_t>(ticks & 0xFFFF);
  r.set_al(ticks < s.last_ticks ? 1 : 0);  // the day rolled over since the last read
  s.last_ticks = ticks;
}

}  // namespace

void VideoSetMode(PcState& s, std::uint8_t mode) {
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
  s.host.Changed(s.pc.View(), s.keyboard);
}

void VideoLoadFont(PcState& s, const std::uint8_t* table, int first, int count, int height) {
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

void Pc::Intr(std::uint8_t number, Registers& regs, void* address) {
  auto& s = *state_;
  if (s.trace) s.trace(number, regs);
  switch (number) {
    case 0x21:
      dos::Interrupt(s, regs, address);
      break;
    case 0x10:
      VideoInterrupt(s, regs, address);
      break;
    case 0x1A:
      ClockInterrupt(s, regs);
      break;
    default:
      break;
  }
}

const std::array<std::uint8_t, kFontBytes>& Pc::LoadedFont() const { return state_->font; }
std::uint16_t Pc::CursorShape() const { return state_->cursor_shape; }
void Pc::SetInterruptTrace(InterruptTrace trace) { state_->trace = std::move(trace); }
void Pc::InjectDosFault(DosFault fault) { state_->faults.push_back(fault); }

}  // namespace platform
