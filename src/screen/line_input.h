// Line input of the record view's edit fields, and the conversion of a
// typed level to a byte.
#pragma once

#include <cstdint>

#include "platform/runtime/pc.h"
#include "platform/runtime/types.h"

namespace varnek {

// Both edit `entry` at the cursor, starting from its current content, and
// return when Enter is pressed. Characters are appended at the end up to
// `max_count` (1 to 255) and echoed in the current colours; Backspace removes
// the last one. The cursor is shown while the entry is edited. Each code the
// keyboard delivers counts on its own: an extended key is a 0 and its scan
// code.
//
// ReadDigits accepts the digits 0 to 9.
void ReadDigits(platform::Pc& pc, platform::String& entry, std::uint8_t max_count);
// ReadLineText accepts the codes 26 to 127, stored as typed.
void ReadLineText(platform::Pc& pc, platform::String& entry, std::uint8_t max_count);

// The decimal value of one or more digits, modulo 256: 44 and 300 both give
// 44, 999 gives 231.
std::uint8_t DigitsToByte(const platform::String& digits);

}  // namespace varnek
