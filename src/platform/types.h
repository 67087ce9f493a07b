// Plain value types of the PC: length-prefixed strings and the register record.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

// A string of up to Capacity single-byte characters, held as a length byte
// followed by the characters, exactly as it lies in a record on disk
// (Capacity + 1 bytes; the bytes after the length carry no meaning and are
// kept zero by this class).
template <std::size_t Capacity = 255>
struct ShortString {
  static_assert(Capacity >= 1 && Capacity <= 255);

  std::uint8_t length = 0;
  char chars[Capacity] = {};

  ShortString() = default;
  ShortString(std::string_view text) { Assign(text); }  // NOLINT: implicit on purpose
  ShortString(const char* text) { Assign(text); }       // NOLINT

  static constexpr std::size_t capacity() { return Capacity; }
  std::size_t size() const { return length; }
  bool empty() const { return length == 0; }
  std::string_view view() const { return {chars, length}; }
  std::string str() const { return std::string(view()); }
  char operator[](std::size_t i) const { return chars[i]; }
  char& operator[](std::size_t i) { return chars[i]; }

  // Keeps the first Capacity characters of text.
  void Assign(std::string_view text) {
    std::size_t n = std::min(text.size(), Capacity);
    std::memcpy(chars, text.data(), n);
    std::memset(chars + n, 0, Capacity - n);
    length = static_cast<std::uint8_t>(n);
  }
  // Appends one character; false (and nothing changed) when full.
  bool Append(char c) {
    if (length >= Capacity) return false;
    chars[length++] = c;
    return true;
  }
  void Append(std::string_view text) {
    for (char c : text)
      if (!Append(c)) break;
  }
  void PopBack() {
    if (length > 0) chars[--length] = 0;
  }
  void Truncate(std::size_t n) {
    if (n < length) {
      std::memset(chars + n, 0, length - n);
      length = static_cast<std::uint8_t>(n);
    }
  }
  void Clear() { Truncate(0); }

  friend bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }
};

using String = ShortString<255>;
static_assert(sizeof(String) == 256);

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
