#include "platform/terminal/render.h"

#include "platform/console/cp437.h"

namespace platform::terminal {
namespace {

// The PC numbers colours blue = 1, green = 2, red = 4; ANSI red = 1,
// green = 2, blue = 4. The bright bit (8) is the same in both.
constexpr int AnsiOf(int pc) { return (pc & 0b1010) | ((pc & 1) << 2) | ((pc & 4) >> 2); }

// The xterm 256-colour entries nearest to the VGA palette (from the colour
// cube and the grey ramp, never 0-15, whose colours each terminal sets itself).
constexpr std::array<int, 16> kXterm256 = {
    16,   // black        000000
    19,   // blue         0000af
    34,   // green        00af00
    37,   // cyan         00afaf
    124,  // red          af0000
    127,  // magenta      af00af
    130,  // brown        af5f00
    248,  // light grey   a8a8a8
    240,  // dark grey    585858
    63,   // light blue   5f5fff
    83,   // light green  5fff5f
    87,   // light cyan   5fffff
    203,  // light red    ff5f5f
    207,  // light magenta ff5fff
    227,  // yellow       ffff5f
    231,  // white        ffffff
};

}  // namespace

const std::array<std::uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

ColorDepth DepthFor(int colors, int color_pairs, bool direct_rgb) {
  if (colors >= 0x1000000 && direct_rgb && color_pairs >= PairCount(ColorDepth::kDirect))
    return ColorDepth::kDirect;
  if (colors >= 256 && color_pairs >= PairCount(ColorDepth::k256)) return ColorDepth::k256;
  if (colors >= 16 && color_pairs >= PairCount(ColorDepth::k16)) return ColorDepth::k16;
  if (colors >= 8 && color_pairs >= PairCount(ColorDepth::k8)) return ColorDepth::k8;
  return ColorDepth::kNone;
}

int PairCount(ColorDepth depth) {
  switch (depth) {
    case ColorDepth::kNone: return 1;
    case ColorDepth::k8: return 64;
    default: return 128;
  }
}

CellColors ColorsFor(std::uint8_t attribute, ColorDepth depth) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  CellColors c;
  c.blink = (attribute & 0x80) != 0;
  switch (depth) {
    case ColorDepth::kNone:
      c.bold = (fg & 8) != 0;
      c.reverse = bg != 0;
      break;
    case ColorDepth::k8:
      c.foreground = AnsiOf(fg & 7);
      c.background = AnsiOf(bg);
      c.bold = (fg & 8) != 0;
      c.pair = (fg & 7) + 8 * bg;
      break;
    case ColorDepth::k16:
      c.foreground = AnsiOf(fg);
      c.background = AnsiOf(bg);
      c.pair = fg + 16 * bg;
      break;
    case ColorDepth::k256:
      c.foreground = kXterm256[fg];
      c.background = kXterm256[bg];
      c.pair = fg + 16 * bg;
      break;
    case ColorDepth::kDirect:
      c.foreground = static_cast<int>(kVgaPalette[fg]);
      c.background = static_cast<int>(kVgaPalette[bg]);
      c.pair = fg + 16 * bg;
      break;
  }
  return c;
}

std::string Controls::ChangeColors(const CellColors* now, const CellColors& want, ColorDepth depth) const {
  std::string out;
  const bool off_needed = now == nullptr || (now->bold && !want.bold) || (now->blink && !want.blink) ||
                          (now->reverse && !want.reverse);
  if (off_needed) out += Normal();
  const bool all = off_needed;  // after Normal, everything wanted is set anew
  if (want.bold && (all || !now->bold)) out += Bold();
  if (want.blink && (all || !now->blink)) out += Blink();
  if (want.reverse && (all || !now->reverse)) out += Reverse();
  if (depth != ColorDepth::kNone) {
    if (all || want.foreground != now->foreground) out += Foreground(want.foreground);
    if (all || want.background != now->background) out += Background(want.background);
  }
  return out;
}

void AppendGlyph(char32_t glyph, Charset charset, std::string& out) {
  if (charset == Charset::kUtf8) {
    AppendUtf8(glyph, out);
    return;
  }
  std::optional<std::uint8_t> code = glyph == U' ' ? std::optional<std::uint8_t>(' ') : UnicodeToCp437(glyph);
  out.push_back(static_cast<char>(code && !ActsOnCp437Terminal(*code) ? *code : '?'));
}

namespace {

void SetColors(const CellColors& want, ColorDepth depth, const Controls& c, Painted& painted, std::string& out) {
  if (painted.colors_known && painted.colors == want) return;
  out += c.ChangeColors(painted.colors_known ? &painted.colors : nullptr, want, depth);
  painted.colors = want;
  painted.colors_known = true;
}

}  // namespace

void PaintCursor(int row, int column, const Controls& controls, Painted& painted, std::string& out) {
  if (painted.row == row && painted.column == column) return;
  std::string move = controls.MoveTo(row, column);
  if (painted.row == row) {
    std::string along = controls.MoveToColumn(column);
    if (!along.empty() && along.size() < move.size()) move = std::move(along);
  }
  out += move;
  painted.row = row;
  painted.column = column;
}

void PaintColors(std::uint8_t attribute, ColorDepth depth, const Controls& controls, Painted& painted,
                 std::string& out) {
  SetColors(ColorsFor(attribute, depth), depth, controls, painted, out);
}

void PaintRuns(const Frame& frame, const std::vector<Run>& runs, ColorDepth depth, const Controls& controls,
               Painted& painted, std::string& out) {
  const bool last_cell_safe = controls.LastCellSafe();
  for (const Run& run : runs) {
    for (int i = 0; i < run.length; ++i) {
      const int column = run.column + i;
      if (run.row == kRows - 1 && column == kColumns - 1 && !last_cell_safe) continue;
      const Cell& cell = frame[run.row * kColumns + column];
      // Each run starts with the cursor placed, so that a terminal that
      // draws a glyph wider than thought cannot shift the rest of the row.
      if (i == 0) painted.column = -1;
      PaintCursor(run.row, column, controls, painted, out);
      SetColors(ColorsFor(cell.attribute, depth), depth, controls, painted, out);
      AppendGlyph(cell.glyph, controls.Encoding(), out);
      // At the right margin terminals differ on where the cursor stays.
      if (++painted.column >= kColumns) painted.row = painted.column = -1;
    }
  }
}

std::string ScreenText(const Frame& frame, Charset charset) {
  auto row_length = [&frame](int row) {
    int n = kColumns;
    while (n > 0 && frame[row * kColumns + n - 1].glyph == U' ') --n;
    return n;
  };
  int rows = kRows;
  while (rows > 0 && row_length(rows - 1) == 0) --rows;
  std::string text;
  for (int row = 0; row < rows; ++row) {
    int n = row_length(row);
    for (int column = 0; column < n; ++column) AppendGlyph(frame[row * kColumns + column].glyph, charset, text);
    text.push_back('\n');
  }
  return text;
}

}  // namespace platform::terminal
