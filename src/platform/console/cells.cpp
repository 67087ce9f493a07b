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

// The same from code page 437 alone, for a terminal that draws its bytes:
// the box corners and the small corner are the code page's own, the stroke a
// bar, the mark its small square, and the marker grows from the code page's
// two dots into the letters o and O: its only ring is a byte such a terminal
// acts on (HT), and its degree sign sits high in the cell.
constexpr char32_t kCp437LookAlikes[11] = {
    U'\u250C',  // 160 upper left corner (218)
    U'\u2510',  // 161 upper right corner (191)
    U'\u2518',  // 162 lower right corner (217)
    U'\u2514',  // 163 lower left corner (192)
    U'\u2310',  // 164 small upper left corner (169)
    U'|',       // 165 short upright stroke
    U'\u25A0',  // 166 small mark (254)
    U'\u00B7',  // 167 marker frame 1: the centre dot (250)
    U'\u2219',  // 168 marker frame 2: a larger dot (249)
    U'o',       // 169 marker frame 3: a ring
    U'O',       // 170 marker frame 4: a large ring
};

// The glyphs whose bytes a code page 437 terminal acts on, as glyphs of
// about the same look whose bytes it draws.
char32_t Cp437TerminalLookAlike(std::uint8_t code) {
  switch (code) {
    case 0x07: return U'\u2219';  // bullet: the bullet operator (249)
    case 0x08: return U'\u2588';  // inverse bullet: the full block (219)
    case 0x09: return U'o';       // ring
    case 0x0A: return U'\u2588';  // inverse ring: the full block (219)
    case 0x0D: return U'\u266B';  // eighth note: the two notes (14)
    case 0x1B: return U'\u25C4';  // left arrow: the left triangle (17)
    default: return Cp437ToUnicode(code);  // NUL is a blank already
  }
}

}  // namespace

bool ActsOnCp437Terminal(std::uint8_t code) {
  return code == 0x00 || code == 0x07 || code == 0x08 || code == 0x09 || code == 0x0A || code == 0x0D ||
         code == 0x1B;
}

char32_t GlyphFor(std::uint8_t code, bool standard_glyph, GlyphSet set) {
  if (!standard_glyph && code >= 160 && code <= 170) {
    switch (set) {
      case GlyphSet::kLinuxConsole: return kConsoleLookAlikes[code - 160];
      case GlyphSet::kCp437: return kCp437LookAlikes[code - 160];
      case GlyphSet::kUnicode: break;
    }
    return kLookAlikes[code - 160];
  }
  if (set == GlyphSet::kCp437) return Cp437TerminalLookAlike(code);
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
