#include "screen/line_input.h"

#include <limits>

#include "platform/console/key_codes.h"
#include "screen/fonts.h"

namespace varnek {

namespace {

using platform::keycode::kBackspace;
using platform::keycode::kEnter;
using platform::keycode::kEsc;
using platform::keycode::kExtended;

constexpr std::uint8_t kFirstPrintable = 32;
constexpr std::uint8_t kLastPrintable = 126;
constexpr std::uint8_t kFirstHighCharacter = 128;  // code page 437's letters and symbols from here on
constexpr char kBell = 7;      // the console rings it
constexpr char kStepBack = 8;  // the console moves the cursor back one cell

// Takes the last character off the entry and off the screen: back onto it,
// blank it, and stay on its cell.
void EraseLast(platform::Pc& pc, platform::String& entry) {
  entry.PopBack();
  pc.Write(kStepBack);
  pc.Write(' ');
  pc.Write(kStepBack);
}

// Esc: what was typed is erased and the entry as it was given is written
// back in its place.
void RestoreEntry(platform::Pc& pc, platform::String& entry, const platform::String& given) {
  while (!entry.empty()) EraseLast(pc, entry);
  entry = given;
  pc.Write(entry.view());
}

template <typename Accepts, typename MayEnd>
EntryEnd ReadEntry(platform::Pc& pc, platform::String& entry, std::uint8_t max_count, Accepts accepts,
                   MayEnd may_end) {
  const platform::String given = entry;
  SetCursorVisible(pc, true);
  EntryEnd end = EntryEnd::Entered;
  for (;;) {
    const std::uint8_t code = pc.ReadKey();
    if (code == kExtended) {
      pc.ReadKey();  // the scan code, which is no character
    } else if (code == kEnter) {
      if (may_end(entry)) break;
      pc.Write(kBell);
    } else if (code == kEsc) {
      RestoreEntry(pc, entry, given);
      end = EntryEnd::Cancelled;
      break;
    } else if (code == kBackspace) {
      if (!entry.empty()) EraseLast(pc, entry);
    } else if (accepts(code) && entry.size() < max_count) {
      entry.Append(static_cast<char>(code));
      pc.Write(static_cast<char>(code));
    }
  }
  SetCursorVisible(pc, false);
  return end;
}

}  // namespace

EntryEnd ReadDigits(platform::Pc& pc, platform::String& entry, std::uint8_t max_count, std::uint32_t max_value) {
  return ReadEntry(
      pc, entry, max_count, [](std::uint8_t c) { return c >= '0' && c <= '9'; },
      [max_value](const platform::String& digits) { return DigitsValue(digits) <= max_value; });
}

EntryEnd ReadLineText(platform::Pc& pc, platform::String& entry, std::uint8_t max_count) {
  return ReadEntry(
      pc, entry, max_count, [](std::uint8_t c) { return c >= kFirstPrintable && c <= kLastPrintable; },
      [](const platform::String&) { return true; });
}

EntryEnd ReadNameText(platform::Pc& pc, platform::String& entry, std::uint8_t max_count) {
  return ReadEntry(
      pc, entry, max_count,
      [](std::uint8_t c) { return (c >= kFirstPrintable && c <= kLastPrintable) || c >= kFirstHighCharacter; },
      [](const platform::String&) { return true; });
}

std::uint32_t DigitsValue(const platform::String& digits) {
  constexpr std::uint32_t kMost = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const auto digit = static_cast<std::uint32_t>(digits[i] - '0');
    if (value > (kMost - digit) / 10) return kMost;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace varnek
