// The built-in description of a BBS terminal: which byte each cell is sent
// as, and the sequences of a frame (ANSI.SYS's, one rendition each).
#include "platform/terminal/ansi_bbs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal/render.h"

namespace platform::terminal {
namespace {

// The byte a cell of `code` goes to the terminal as.
std::string Sent(std::uint8_t code, bool standard) {
  std::string out;
  AppendGlyph(GlyphFor(code, standard, GlyphSet::kCp437), Charset::kCp437, out);
  return out;
}

std::string Hex(const std::string& bytes) {
  std::ostringstream s;
  for (unsigned char c : bytes) s << std::hex << std::setw(2) << std::setfill('0') << int(c) << ' ';
  return s.str();
}

// Every code, in the standard font and the custom one, is one byte the
// terminal draws: its own where the terminal draws it, a look-alike from the
// code page where the terminal would act on it (NUL, BEL, BS, HT, LF, CR,
// ESC) and for the program's own glyphs 160 to 170.
TEST(AnsiBbsGlyphTest, EveryCellIsOneCodePage437ByteTheTerminalDraws) {
  const struct {
    int code;
    bool standard;
    std::uint8_t sent;
  } look_alikes[] = {
      {0x00, true, ' '},  {0x07, true, 249}, {0x08, true, 219}, {0x09, true, 'o'},
      {0x0A, true, 219},  {0x0D, true, 14},  {0x1B, true, 17},  {255, true, ' '},
      {160, false, 218},  {161, false, 191}, {162, false, 217}, {163, false, 192},
      {164, false, 169},  {165, false, '|'}, {166, false, 254}, {167, false, 250},
      {168, false, 249},  {169, false, 'o'}, {170, false, 'O'},
  };
  for (const auto& c : look_alikes)
    EXPECT_EQ(Sent(static_cast<std::uint8_t>(c.code), c.standard), std::string(1, static_cast<char>(c.sent)))
        << "code " << c.code << (c.standard ? "" : " (custom font)");

  for (int code = 0; code < 256; ++code) {
    for (bool standard : {true, false}) {
      const auto c = static_cast<std::uint8_t>(code);
      const std::string sent = Sent(c, standard);
      ASSERT_EQ(sent.size(), 1u) << "code " << code;
      const auto byte = static_cast<std::uint8_t>(sent[0]);
      EXPECT_FALSE(ActsOnCp437Terminal(byte)) << "code " << code << " is sent as " << Hex(sent);
      const bool own = !ActsOnCp437Terminal(c) && code != 255 && (standard || code < 160 || code > 170);
      if (own) {
        EXPECT_EQ(byte, c) << "code " << code << (standard ? "" : " (custom font)");
      }
    }
  }
  // The marker's four frames stay four different glyphs.
  std::set<std::string> frames;
  for (int code = 167; code <= 170; ++code) frames.insert(Sent(static_cast<std::uint8_t>(code), false));
  EXPECT_EQ(frames.size(), 4u);
}

// A glyph the code page lacks, or one whose byte the terminal acts on,
// never goes out as such.
TEST(AnsiBbsGlyphTest, AGlyphWithoutASafeByteIsAQuestionMark) {
  for (char32_t glyph : {U'€', U'\u2022', U'\u266A', U'\U0001F600'}) {
    std::string out;
    AppendGlyph(glyph, Charset::kCp437, out);
    EXPECT_EQ(out, "?") << static_cast<std::uint32_t>(glyph);
  }
}

Frame BlankFrame() {
  Frame f;
  f.fill(Cell{U' ', 0x07});
  return f;
}

// Each step paints a frame after the one before it: the cursor placed with
// ESC [ row ; column H (there is no column-only move), one ESC [ ... m where
// the attribute changes, bold for a bright foreground and blink for the
// blink bit, the cells as code page 437 bytes, and the bottom-right cell
// never written (the terminal would wrap and scroll).
TEST(AnsiBbsPaintTest, OneRenditionPerChangeAndThePcAttributeAsItIs) {
  struct Step {
    const char* what;
    std::vector<std::pair<int, Cell>> cells;  // index, cell
    std::string sent;
  };
  auto at = [](int row, int column) { return row * kColumns + column; };
  const Step steps[] = {
      {"nothing known: everything set, yellow on blue",
       {{at(0, 0), Cell{U'╔', 0x1E}}, {at(0, 1), Cell{U'é', 0x1E}}},
       "\x1b[1;1H\x1b[0;1;33;44m\xc9\x82"},
      {"white on the same blue: the foreground alone, at a run placed anew", {{at(0, 2), Cell{U'A', 0x1F}}},
       "\x1b[1;3H\x1b[37mA"},
      {"light grey: bold off, so everything anew", {{at(0, 3), Cell{U'B', 0x17}}}, "\x1b[1;4H\x1b[0;37;44mB"},
      {"light red blinking on black: bold and blink added", {{at(5, 10), Cell{U'!', 0x8C}}},
       "\x1b[6;11H\x1b[1;5;31;40m!"},
      {"the same attribute further along the row: a whole move", {{at(5, 20), Cell{U'?', 0x8C}}}, "\x1b[6;21H?"},
      {"brown on cyan, which ANSI numbers as yellow on cyan", {{at(9, 0), Cell{U'x', 0x36}}},
       "\x1b[10;1H\x1b[0;33;46mx"},
      {"the bottom row to its end: the last cell is left",
       {{at(24, 78), Cell{U'y', 0x07}}, {at(24, 79), Cell{U'z', 0x07}}},
       "\x1b[25;79H\x1b[37;40my"},
  };
  AnsiBbsControls controls;
  Painted painted;
  Frame previous = BlankFrame();
  Frame next = previous;
  std::vector<terminal::Run> runs;
  for (const Step& step : steps) {
    for (const auto& [index, cell] : step.cells) next[index] = cell;
    ChangedRuns(&previous, next, runs);
    std::string out;
    PaintRuns(next, runs, kAnsiBbsDepth, controls, painted, out);
    EXPECT_EQ(Hex(out), Hex(step.sent)) << step.what;
    previous = next;
  }
}

TEST(AnsiBbsPaintTest, TheScreenLeftAsTextIsCodePage437) {
  Frame f = BlankFrame();
  f[0] = Cell{U'╔', 0x07};
  f[1] = Cell{U'Ñ', 0x07};
  f[kColumns] = Cell{U'x', 0x07};
  EXPECT_EQ(ScreenText(f, Charset::kCp437), "\xc9\xa5\nx\n");
  EXPECT_EQ(ScreenText(f), "╔Ñ\nx\n");
}

}  // namespace
}  // namespace platform::terminal
