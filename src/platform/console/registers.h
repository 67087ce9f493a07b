// The register record of the interrupt call, which the BIOS and DOS take.
#pragma once

#include <cstdint>

namespace platform {

// The ten-word register record of the interrupt call. An address that DOS or
// the BIOS takes in a segment register pair (DS:DX, ES:BP) travels beside the
// record, as the pointer argument of the interrupt call.
struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;

  std::uint8_t al() const { return ax & 0xFF; }
  std::uint8_t ah() const { return ax >> 8; }
  std::uint8_t bl() const { return bx & 0xFF; }
  std::uint8_t bh() const { return bx >> 8; }
  std::uint8_t cl() const { return cx & 0xFF; }
  std::uint8_t ch() const { return cx >> 8; }
  std::uint8_t dl() const { return dx & 0xFF; }
  std::uint8_t dh() const { return dx >> 8; }
  void set_al(std::uint8_t v) { ax = (ax & 0xFF00) | v; }
  void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
  bool carry() const { return flags & 1; }
  void set_carry(bool on) { flags = on ? (flags | 1) : (flags & ~1); }
};
static_assert(sizeof(Registers) == 20);

constexpr std::uint16_t kCarryFlag = 1;

}  // namespace platform
