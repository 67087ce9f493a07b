// Line input of the record view's edit fields and of the list's Find
// prompt, and the value of a typed level.
#pragma once

#include <cstdint>

#include "platform/runtime/pc.h"
#include "platform/runtime/types.h"

namespace varnek {

// How an entry ended: Enter takes it, Esc abandons it.
enum class EntryEnd { Entered, Cancelled };

// Both edit `entry` at the cursor, starting from its current content, until
// Enter or Esc. Characters are appended at the end up to `max_count` (1 to
// 255) and echoed in the current colours; Backspace removes the last one. Esc
// puts the entry back as it was given, on the screen too. An extended key (a
// 0, then its scan code) is ignored whole, as are the other control codes and
// the codes that the reader does not accept: nothing but what is accepted
// reaches the entry. The cursor is shown while the entry is edited.
//
// ReadDigits accepts the digits 0 to 9; Enter takes an entry whose value is
// at most `max_value` (an empty one included) and otherwise rings the bell
// and leaves the entry open.
EntryEnd ReadDigits(platform::Pc& pc, platform::String& entry, std::uint8_t max_count, std::uint32_t max_value);
// ReadLineText accepts the printable codes 32 to 126, stored as typed.
EntryEnd ReadLineText(platform::Pc& pc, platform::String& entry, std::uint8_t max_count);
// ReadNameText accepts those and code page 437's characters 128 to 255 (the
// terminal hosts turn typed letters such as n with tilde into them), as a
// caller's name may hold them.
EntryEnd ReadNameText(platform::Pc& pc, platform::String& entry, std::uint8_t max_count);

// The decimal value of a string of digits, leading zeros allowed ("044" is
// 44; an empty string is 0). A value too large for 32 bits gives UINT32_MAX.
std::uint32_t DigitsValue(const platform::String& digits);

}  // namespace varnek
