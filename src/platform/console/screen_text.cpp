#include "platform/console/screen_text.h"

#include "platform/console/cp437.h"

namespace platform {
namespace {

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

}  // namespace

std::string ScreenLines(const ScreenView& screen) {
  std::string text;
  std::size_t kept = 0;
  for (int row = 0; row < kRows; ++row) {
    std::string line;
    std::size_t end = 0;
    for (int column = 0; column < kColumns; ++column) {
      std::uint8_t c = screen.cells[(row * kColumns + column) * 2];
      AppendUtf8(line, Cp437ToUnicode(c));
      if (c != ' ' && c != 0 && c != 255) end = line.size();
    }
    line.resize(end);
    text += line;
    text += '\n';
    if (end > 0) kept = text.size();
  }
  text.resize(kept);
  return text;
}

}  // namespace platform
