// Code page 437 and Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The glyph of a code page 437 character, for all 256 codes: 1-31 and 127 as
// the PC draws them (smileys, arrows, the house), never as control codes; 0
// and 255 as a blank. Every glyph is one terminal column wide.
char32_t Cp437ToUnicode(std::uint8_t code);

// The code page 437 character for a typed Unicode character, if it has one.
std::optional<std::uint8_t> UnicodeToCp437(char32_t ch);

// Appends the UTF-8 bytes of one character.
void AppendUtf8(char32_t ch, std::string& out);

}  // namespace platform
