// The PC's key codes, as the keyboard BIOS hands them to a key read: a key
// that types a character comes as its code; a key without one (a function
// or cursor key, Alt with a letter) as kExtended, and its scan code at the
// next read. Values alone, so that the program's rooms may include this
// header too (tests/check_layering.sh).
#pragma once

#include <cstdint>

namespace platform::keycode {

// Character codes.
inline constexpr std::uint8_t kExtended = 0;  // its scan code comes at the next read
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEsc = 27;

// Scan codes of the keys without a character, read after kExtended.
inline constexpr std::uint8_t kAltD = 32;
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kF2 = 60;
inline constexpr std::uint8_t kF3 = 61;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;

}  // namespace platform::keycode
