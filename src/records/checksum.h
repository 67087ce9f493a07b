// A checksum that tells bytes written whole from bytes a crash cut short: a
// word at a time, so that it costs little beside the writes themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace varnek {

inline std::uint64_t Checksum(const void* data, std::size_t n, std::uint64_t h = 0x6A09E667F3BCC908u) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  auto mix = [&h](std::uint64_t w) {
    h ^= w;
    h = (h << 27 | h >> 37) * 0x9E3779B97F4A7C15u;
  };
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    mix(w);
  }
  std::uint64_t tail = 0;
  for (std::size_t k = 0; i + k < n; ++k) tail |= static_cast<std::uint64_t>(p[i + k]) << (8 * k);
  mix(tail ^ (static_cast<std::uint64_t>(n) << 56));
  return h ^ (h >> 31);
}

// Little-endian fields of the program's own files.
template <typename T>
void PutField(char* at, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i));
}
template <typename T>
T GetField(const char* at) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(at[i])) << (8 * i);
  return static_cast<T>(v);
}

}  // namespace varnek
