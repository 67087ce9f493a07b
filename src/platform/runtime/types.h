// The run-time's strings: length-prefixed, as they lie in records on disk.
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

}  // namespace platform
