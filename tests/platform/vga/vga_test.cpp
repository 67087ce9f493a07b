// The VGA text screen as pixels: the program's fonts as it loads them, the
// ninth dot, the palette, blinking and the cursor shapes.
#include "platform/vga/vga.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"
#include "screen/fonts.h"
#include "support/custom_glyphs.h"

namespace platform::vga {
namespace {

using Rows = std::array<std::uint8_t, 16>;

constexpr std::uint32_t kBrown = 0xAA5500, kLightRed = 0xFF5555, kBlue = 0x0000AA, kYellow = 0xFFFF55;

// A screen of blanks (light grey on black) with one cell set.
struct TestScreen {
  std::array<std::uint8_t, kScreenBytes> cells{};
  std::array<std::uint8_t, kFontBytes> font{};
  ScreenView view;
  explicit TestScreen(const std::array<std::uint8_t, kFontBytes>& f) : font(f) {
    for (int i = 0; i < kScreenBytes; i += 2) {
      cells[static_cast<std::size_t>(i)] = ' ';
      cells[static_cast<std::size_t>(i) + 1] = 0x07;
    }
    view.cells = cells.data();
    view.font = &font;
    view.cursor_shape = 0x2000;  // no cursor unless a test sets one
  }
  void Set(int column, int row, std::uint8_t code, std::uint8_t attribute) {
    cells[static_cast<std::size_t>((row * kColumns + column) * 2)] = code;
    cells[static_cast<std::size_t>((row * kColumns + column) * 2 + 1)] = attribute;
  }
  Picture Draw(Phase phase = {}) const {
    Picture p;
    Render(view, phase, p);
    return p;
  }
};

// One cell of a picture as text: '#' for the foreground colour, '.' for the
// background, '?' for anything else; 16 lines of 9.
std::string CellText(const Picture& p, int column, int row, std::uint32_t fg, std::uint32_t bg) {
  std::string text;
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      std::uint32_t c = PixelAt(p, column * kCellWidth + x, row * kCellHeight + y);
      text += c == fg ? '#' : c == bg ? '.' : '?';
    }
    text += '\n';
  }
  return text;
}

// The cell a glyph's rows draw: the eight dots, and the ninth repeating the
// eighth or blank.
std::string Expected(const Rows& rows, bool ninth_repeats) {
  std::string text;
  for (std::uint8_t bits : rows) {
    for (int x = 0; x < 8; ++x) text += (bits & (0x80 >> x)) ? '#' : '.';
    text += ninth_repeats && (bits & 1) ? '#' : '.';
    text += '\n';
  }
  return text;
}

// The font the program has loaded, as its own calls load it.
std::array<std::uint8_t, kFontBytes> ProgramFont(varnek::ScreenFont which) {
  ScriptedHost host;
  Pc pc(host, RunOptions{});
  varnek::LoadScreenFont(pc, which);
  return pc.LoadedFont();
}

TEST(VgaRender, TheCustomGlyphsShowTheirOwnShapesDotForDot) {
  TestScreen screen(ProgramFont(varnek::ScreenFont::Custom));
  for (int g = 160; g <= 170; ++g) screen.Set(g - 160, 3, static_cast<std::uint8_t>(g), 0x0C);  // light red on black
  const Picture p = screen.Draw();
  for (int g = 160; g <= 170; ++g)
    EXPECT_EQ(CellText(p, g - 160, 3, kLightRed, 0), Expected(testing_support::CustomGlyphRows(g), false))
        << "glyph " << g;
}

// Standard glyphs, with the ninth dot: blank but for C0h-DFh, where it
// repeats the eighth so that the line-drawing characters join.
TEST(VgaRender, StandardGlyphsAndTheNinthDot) {
  const struct {
    std::uint8_t code;
    Rows rows;
    bool ninth_repeats;
  } cases[] = {
      {'A', {0, 0, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}, false},
      {0xC4, {0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, true},  // horizontal line
      {0xC0, {}, true},   // first of the range (lower left corner); {}: the rows the font has
      {0xDF, {}, true},   // last of the range (upper half block)
      {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true},
      {0xB1, {}, false},  // medium shade: dots in the eighth column, a blank ninth
      {0xBF, {}, false},  // just before the range (upper right corner)
      {0xE0, {}, false},  // just past it (alpha)
  };
  const auto font = ProgramFont(varnek::ScreenFont::Standard);
  TestScreen screen(font);
  int column = 0;
  for (const auto& c : cases) screen.Set(column++, 0, c.code, 0x1E);  // yellow on blue
  const Picture p = screen.Draw();
  column = 0;
  for (const auto& c : cases) {
    Rows rows = c.rows;
    if (rows == Rows{}) std::copy(font.begin() + 16 * c.code, font.begin() + 16 * c.code + 16, rows.begin());
    EXPECT_EQ(CellText(p, column++, 0, kYellow, kBlue), Expected(rows, c.ninth_repeats)) << "code " << int{c.code};
  }
  // The shade has dots in its eighth column, which its ninth does not repeat.
  int eighth = 0;
  for (int line = 0; line < 16; ++line) eighth += font[0xB1 * 16 + line] & 1;
  EXPECT_GT(eighth, 0);
}

// The picture comes from the font the program loaded through the BIOS, not
// from a table of its own.
TEST(VgaRender, GlyphsComeFromTheLoadedFont) {
  std::array<std::uint8_t, kFontBytes> table{};
  for (int g = 0; g < 256; ++g) table[static_cast<std::size_t>(g * 16 + 2)] = static_cast<std::uint8_t>(g);
  ScriptedHost host;
  Pc pc(host, RunOptions{});
  Registers load;
  load.ax = 0x1110;
  load.bx = 0x1000;
  load.cx = 0x0100;
  pc.Intr(0x10, load, table.data());
  ScreenView view = pc.View();
  pc.VideoMemory()[0] = 0xA5;
  pc.VideoMemory()[1] = 0x0F;
  Picture p;
  Render(view, Phase{}, p);
  std::string text = CellText(p, 0, 0, 0xFFFFFF, 0);
  EXPECT_EQ(text.substr(20, 10), "#.#..#.#.\n");  // row 2: A5h
  EXPECT_EQ(text.substr(0, 20), ".........\n.........\n");
}

TEST(VgaRender, TheSixteenColoursAreTheVgaPalette) {
  const std::uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, kBrown,   0xAAAAAA,
                                      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  TestScreen screen(ProgramFont(varnek::ScreenFont::Standard));
  for (int c = 0; c < 16; ++c) {
    screen.Set(c, 0, 0xDB, static_cast<std::uint8_t>(c));                // full block: the foreground
    screen.Set(c, 1, ' ', static_cast<std::uint8_t>((c & 7) << 4));      // blank: the background
  }
  const Picture p = screen.Draw();
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(PixelAt(p, c * kCellWidth + 4, 8), expected[c]) << "foreground " << c;
    EXPECT_EQ(PixelAt(p, c * kCellWidth + 8, 8), expected[c]) << "foreground " << c << ", ninth dot of DBh";
    EXPECT_EQ(PixelAt(p, c * kCellWidth + 4, kCellHeight + 8), expected[c & 7]) << "background " << c;
  }
}

// Attribute bit 7 blinks the character (it does not brighten the
// background): while blinking characters are hidden, the glyph's dots show
// the background.
TEST(VgaRender, BlinkingCharactersHideTheirGlyphInTheOffPhase) {
  TestScreen screen(ProgramFont(varnek::ScreenFont::Standard));
  screen.Set(0, 0, 0xDB, 0xCE);  // blinking yellow on red
  screen.Set(1, 0, 0xDB, 0x4E);  // the same without blink
  const Picture shown = screen.Draw(Phase{true, true});
  const Picture hidden = screen.Draw(Phase{true, false});
  EXPECT_EQ(PixelAt(shown, 4, 8), kYellow);
  EXPECT_EQ(PixelAt(hidden, 4, 8), 0xAA0000u);
  EXPECT_EQ(PixelAt(hidden, kCellWidth + 4, 8), kYellow);
}

TEST(VgaRender, CursorShapes) {
  const struct {
    std::uint16_t shape;
    std::uint16_t lines;  // bit i: scan line i
    const char* what;
  } cases[] = {
      {0x0D0E, 0x6000, "mode 3's own underline, after a mode set"},
      {0x0607, 0x00C0, "lines 6 and 7"},
      {0x000F, 0xFFFF, "the whole cell"},
      {0x0A1F, 0xFC00, "an end line below the cell stops at its last line"},
      {0x0706, 0xFFFF, "start after end (the program's visible shape): the split block, here the whole cell"},
      {0x0E01, 0xC003, "start after end: the bottom two lines and the top two"},
      {0x1900, 0x0000, "start below the cell (the program's hidden shape): none"},
      {0x1000, 0x0000, "start on line 16: none"},
      {0x2607, 0x0000, "bit 5 of CH: off"},
  };
  for (const auto& c : cases) EXPECT_EQ(CursorLines(c.shape), c.lines) << c.what;
}

// The cursor covers its cell's nine dots on its lines, in the cell's
// foreground colour, while the cursor is on; the program's own calls give
// the shapes above.
TEST(VgaRender, TheCursorIsDrawnAtItsCellWhileOn) {
  ScriptedHost host;
  Pc pc(host, RunOptions{});
  varnek::LoadScreenFont(pc, varnek::ScreenFont::Custom);
  EXPECT_EQ(pc.View().cursor_shape, 0x0D0E);  // the lines mode 3 shows: the underline
  EXPECT_EQ(pc.CursorShape(), 0x0607);         // the shape the BIOS reports for them
  pc.GotoXY(11, 6);
  pc.TextColor(14);
  pc.Write('A');
  pc.GotoXY(11, 6);
  const struct {
    bool visible;
    Phase phase;
    const char* lines;  // what the cursor's cell shows on lines 0, 7 and 14
  } cases[] = {
      {true, {true, true}, "###"},    // start 7, end 6: the whole cell
      {true, {false, true}, ".#."},   // the off phase: the glyph alone (row 7 of 'A' is FE)
      {false, {true, true}, ".#."},   // hidden
  };
  for (const auto& c : cases) {
    varnek::SetCursorVisible(pc, c.visible);
    Picture p;
    Render(pc.View(), c.phase, p);
    std::string got;
    for (int line : {0, 7, 14}) got += PixelAt(p, 10 * kCellWidth + 1, 5 * kCellHeight + line) == kYellow ? '#' : '.';
    EXPECT_EQ(got, c.lines) << "visible " << c.visible << ", cursor on " << c.phase.cursor_on;
    // Its ninth dot too, and no other cell.
    EXPECT_EQ(PixelAt(p, 10 * kCellWidth + 8, 5 * kCellHeight) == kYellow, c.lines[0] == '#');
    EXPECT_EQ(PixelAt(p, 11 * kCellWidth + 1, 5 * kCellHeight), 0u);
  }
}

// The VGA's frame counter at 70.086 Hz: the cursor changes every 8 frames
// (114 ms), blinking characters every 16 (228 ms).
TEST(VgaRender, BlinkPhasesFollowTheFrameCounter) {
  const struct {
    std::uint64_t ms;
    Phase phase;
  } cases[] = {
      {0, {true, true}},     {114, {true, true}},   {115, {false, true}}, {228, {false, true}},
      {229, {true, false}},  {343, {false, false}}, {456, {false, false}}, {457, {true, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(PhaseAt(c.ms), c.phase) << c.ms << " ms";
  EXPECT_EQ(NextPhaseChange(0), 115u);
  EXPECT_EQ(NextPhaseChange(115), 229u);
  for (std::uint64_t ms : {0u, 100u, 115u, 1000u, 3600000u}) {
    std::uint64_t next = NextPhaseChange(ms);
    EXPECT_NE(PhaseAt(next), PhaseAt(next - 1)) << ms;
    for (std::uint64_t t = ms; t < next; ++t) ASSERT_EQ(PhaseAt(t), PhaseAt(ms)) << ms << " to " << t;
  }
  EXPECT_NEAR(kFramesPerSecond, 70.086, 0.001);
}

}  // namespace
}  // namespace platform::vga
