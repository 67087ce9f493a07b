// Code page 437 as the PC's character generator draws it, in Unicode.
#include "platform/console/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {
namespace {

// Codes 0-31: NUL as a blank, then the PC's glyphs for the control codes.
// Codes 127-255: the house, then the letters, box drawing and symbols.
// 255 (the PC's non-breaking blank) is drawn as a blank.
constexpr char32_t kLow[32] = {
    U' ',     U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

constexpr char32_t kHigh[129] = {
    U'\u2302',  // 127
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U' ',
};

constexpr std::array<char32_t, 256> kTable = [] {
  std::array<char32_t, 256> t{};
  for (int i = 0; i < 32; ++i) t[i] = kLow[i];
  for (int i = 32; i < 127; ++i) t[i] = static_cast<char32_t>(i);
  for (int i = 127; i < 256; ++i) t[i] = kHigh[i - 127];
  return t;
}();

// Other spellings of characters the code page has, as keyboards type them.
constexpr std::pair<char32_t, std::uint8_t> kAlternatives[] = {
    {U'\u00A0', 255},  // no-break space
    {U'\u03B2', 225},  // Greek beta for the sharp s
    {U'\u03BC', 230},  // Greek mu for the micro sign
    {U'\u2126', 234},  // ohm sign
    {U'\u2211', 228},  // n-ary summation
    {U'\u03D5', 237},  // phi symbol
    {U'\u2208', 238},  // element of
    {U'\u2205', 237},  // empty set
};

struct Reverse {
  std::array<std::pair<char32_t, std::uint8_t>, 254 + std::size(kAlternatives)> entries{};
  std::size_t size = 0;
};

// The inverse table, sorted by character: every code but the blanks 0 and 255
// (which a space or a no-break space gives).
constexpr Reverse kReverse = [] {
  Reverse r;
  for (int code = 1; code < 255; ++code)
    r.entries[r.size++] = {kTable[code], static_cast<std::uint8_t>(code)};
  for (const auto& alt : kAlternatives) r.entries[r.size++] = alt;
  std::sort(r.entries.begin(), r.entries.begin() + static_cast<std::ptrdiff_t>(r.size));
  return r;
}();

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) { return kTable[code]; }

std::optional<std::uint8_t> UnicodeToCp437(char32_t ch) {
  if (ch >= 32 && ch < 127) return static_cast<std::uint8_t>(ch);
  auto end = kReverse.entries.begin() + static_cast<std::ptrdiff_t>(kReverse.size);
  auto it = std::lower_bound(kReverse.entries.begin(), end, std::pair<char32_t, std::uint8_t>{ch, 0});
  if (it != end && it->first == ch) return it->second;
  return std::nullopt;
}

void AppendUtf8(char32_t ch, std::string& out) {
  auto put = [&out](unsigned v) { out.push_back(static_cast<char>(v)); };
  if (ch < 0x80) {
    put(ch);
  } else if (ch < 0x800) {
    put(0xC0 | (ch >> 6));
    put(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    put(0xE0 | (ch >> 12));
    put(0x80 | ((ch >> 6) & 0x3F));
    put(0x80 | (ch & 0x3F));
  } else {
    put(0xF0 | (ch >> 18));
    put(0x80 | ((ch >> 12) & 0x3F));
    put(0x80 | ((ch >> 6) & 0x3F));
    put(0x80 | (ch & 0x3F));
  }
}

}  // namespace platform
