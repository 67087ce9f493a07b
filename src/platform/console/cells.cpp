#include "platform/console/cells.h"

#include <sstream>

#include "platform/console/cp437.h"

namespace platform {
namespace {

// The shapes the program draws into codes 160-170 of its own font, as
// characters of about the same look: four small corners, a smaller corner,
// a short stroke, a small mark, and the four marker frames (a centre dot
// growing into a ring that fills the cell).
constexpr char32_t kLookAlikes[11] = {
    U'\u250C',  // 160 upper left corner
    U'\u2510',  // 161 upper right corner
    U'\u2518',  // 162 lower right corner
    U'\u2514',  // 163 lower left corner
    U'\u2310',  // 164 small upper left corner
    U'\u0131',  // 165 short upright stroke
    U'\u25AA',  // 166 small mark
    U'\u00B7',  // 167 marker frame 1: the centre dot
    U'\u25E6',  // 168 marker frame 2: a small ring
    U'\u25CB',  // 169 marker frame 3: a ring
    U'\u25EF',  // 170 marker frame 4: a large ring
};

// The same from the Linux console's default font, whose few characters
// beyond code page 437 hold no dotless i, small square or rings: a stroke,
// the solid square, and a dot that grows into a ring.
constexpr char32_t kConsoleLookAlikes[11] = {
    U'\u250C',  // 160 upper left corner
    U'\u2510',  // 161 upper right corner
    U'\u2518',  // 162 lower right corner
    U'\u2514',  // 163 lower left corner
    U'\u2310',  // 164 small upper left corner
    U'|',       // 165 short upright stroke
    U'\u25A0',  // 166 small mark
    U'\u00B7',  // 167 marker frame 1: the centre dot
    U'\u2219',  // 168 marker frame 2: a larger dot
    U'\u2022',  // 169 marker frame 3: a bullet
    U'\u25CB',  // 170 marker frame 4: a ring
};

}  // namespace

char32_t GlyphFor(std::uint8_t code, bool standard_glyph, GlyphSet set) {
  if (!standard_glyph && code >= 160 && code <= 170)
    return set == GlyphSet::kLinuxConsole ? kConsoleLookAlikes[code - 160] : kLookAlikes[code - 160];
  return Cp437ToUnicode(code);
}

void BuildFrame(const ScreenView& view, Frame& frame, GlyphSet set) {
  for (int i = 0; i < kColumns * kRows; ++i) {
    std::uint8_t code = view.cells[2 * i];
    bool standard = view.standard_glyph == nullptr || (*view.standard_glyph)[code];
    frame[i] = Cell{GlyphFor(code, standard, set), view.cells[2 * i + 1]};
  }
}

void ChangedRuns(const Frame* previous, const Frame& next, std::vector<Run>& runs) {
  runs.clear();
  for (int row = 0; row < kRows; ++row) {
    const int base = row * kColumns;
    if (previous == nullptr) {
      runs.push_back(Run{row, 0, kColumns});
      continue;
    }
    int column = 0;
    while (column < kColumns) {
      if ((*previous)[base + column] == next[base + column]) {
        ++column;
        continue;
      }
      int start = column;
      while (column < kColumns && !((*previous)[base + column] == next[base + column])) ++column;
      runs.push_back(Run{row, start, column - start});
    }
  }
}

std::vector<std::string> SizeNotice(int columns, int rows, const char* screen) {
  std::ostringstream text;
  text << "Varnek needs a " << screen << " of at least " << kColumns << " columns and " << kRows
       << " rows. This one has " << columns << " columns and " << rows
       << " rows. Please make the window larger.";
  const auto width = static_cast<std::size_t>(columns < 1 ? 1 : columns);
  std::vector<std::string> lines;
  std::istringstream words(text.str());
  std::string word, line;
  while (words >> word) {
    while (word.size() > width) {  // a word wider than the terminal is cut
      if (!line.empty()) lines.push_back(std::move(line)), line.clear();
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > width) lines.push_back(std::move(line)), line.clear();
    if (!line.empty()) line.push_back(' ');
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace platform
