#include "platform/console/screen_text.h"

#include "platform/console/cp437.h"

namespace platform {

std::string ScreenLines(const ScreenView& screen) {
  std::string text;
  std::size_t kept = 0;
  for (int row = 0; row < kRows; ++row) {
    std::string line;
    std::size_t end = 0;
    for (int column = 0; column < kColumns; ++column) {
      std::uint8_t c = screen.cells[(row * kColumns + column) * 2];
      AppendUtf8(Cp437ToUnicode(c), line);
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
