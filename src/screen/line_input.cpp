#include "screen/line_input.h"

#include "screen/fonts.h"

namespace varnek {

namespace {

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;

template <typename Accepts>
void ReadEntry(platform::Pc& pc, platform::String& entry, std::uint8_t max_count, Accepts accepts) {
  SetCursorVisible(pc, true);
  std::uint8_t code = 0;
  do {
    code = pc.ReadKey();
    if (code == kBackspace) {
      if (!entry.empty()) {
        entry.PopBack();
        // Back onto the character, blank it, and stay on its cell.
        pc.Write(static_cast<char>(kBackspace));
        pc.Write(' ');
        pc.Write(static_cast<char>(kBackspace));
      }
    } else if (accepts(code) && entry.size() < max_count) {
      entry.Append(static_cast<char>(code));
      pc.Write(static_cast<char>(code));
    }
  } while (code != kEnter);
  SetCursorVisible(pc, false);
}

}  // namespace

void ReadDigits(platform::Pc& pc, platform::String& entry, std::uint8_t max_count) {
  ReadEntry(pc, entry, max_count, [](std::uint8_t c) { return c >= '0' && c <= '9'; });
}

void ReadLineText(platform::Pc& pc, platform::String& entry, std::uint8_t max_count) {
  ReadEntry(pc, entry, max_count, [](std::uint8_t c) { return c >= 26 && c <= 127; });
}

std::uint8_t DigitsToByte(const platform::String& digits) {
  // Byte arithmetic throughout: each digit but the last times ten once for
  // every digit after it, the products summed, then the last digit added.
  const std::size_t n = digits.size();
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    auto term = static_cast<std::uint8_t>(digits[i] - '0');
    for (std::size_t k = i + 1; k < n; ++k) term = static_cast<std::uint8_t>(term * 10);
    sum = static_cast<std::uint8_t>(sum + term);
  }
  return static_cast<std::uint8_t>(sum + (digits[n - 1] - '0'));
}

}  // namespace varnek
