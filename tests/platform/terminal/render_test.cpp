#include "platform/terminal/render.h"

#include <gtest/gtest.h>

#include "platform/terminal/utf8_locale.h"

#include <clocale>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>

#include "platform/console/cp437.h"

namespace platform::terminal {
namespace {

using D = ColorDepth;

TEST(ColorTest, AttributesPerDepth) {
  struct Case {
    std::uint8_t attribute;
    D depth;
    CellColors want;
  };
  auto c = [](int fg, int bg, int pair, bool bold = false, bool blink = false, bool reverse = false) {
    return CellColors{fg, bg, pair, bold, blink, reverse};
  };
  const Case cases[] = {
      // Yellow on blue: red and blue bits swap, bright stays bright.
      {0x1E, D::k16, c(11, 4, 0x1E)},
      {0x1E, D::k8, c(3, 4, 6 + 8, true)},
      {0x1E, D::k256, c(227, 19, 0x1E)},
      {0x1E, D::kDirect, c(0xFFFF55, 0x0000AA, 0x1E)},
      // Brown is brown with 256 colours, the dark yellow otherwise, never bold.
      {0x06, D::k256, c(130, 16, 6)},
      {0x06, D::k16, c(3, 0, 6)},
      {0x06, D::k8, c(3, 0, 6)},
      // White on red; light grey on black.
      {0x4F, D::k16, c(15, 1, 0x4F)},
      {0x07, D::k16, c(7, 0, 7)},
      {0x07, D::k256, c(248, 16, 7)},
      {0x08, D::k8, c(0, 0, 0, true)},  // dark grey: bold black
      // The blink bit.
      {0x8C, D::k16, c(9, 0, 0x0C, false, true)},
      {0xF0, D::k16, c(0, 7, 0x70, false, true)},
      // No colours.
      {0x0F, D::kNone, c(0, 0, 0, true)},
      {0x70, D::kNone, c(0, 0, 0, false, false, true)},
  };
  for (const Case& k : cases) {
    CellColors got = ColorsFor(k.attribute, k.depth);
    EXPECT_EQ(got, k.want) << "attribute " << int(k.attribute) << " depth " << int(k.depth) << ": got fg "
                           << got.foreground << " bg " << got.background << " pair " << got.pair << " bold "
                           << got.bold;
  }
}

TEST(ColorTest, PcColourNumbersSwapRedAndBlueAgainstAnsi) {
  const int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int pc = 0; pc < 16; ++pc) {
    EXPECT_EQ(ColorsFor(static_cast<std::uint8_t>(pc), D::k16).foreground, ansi_of_pc[pc & 7] + (pc & 8))
        << "colour " << pc;
    if (pc < 8) {
      EXPECT_EQ(ColorsFor(static_cast<std::uint8_t>(pc << 4), D::k16).background, ansi_of_pc[pc])
          << "background " << pc;
    }
  }
}

// The xterm 256-colour palette: the 6x6x6 cube and the grey ramp.
std::uint32_t Xterm256(int index) {
  if (index >= 232) {
    unsigned v = 8 + 10 * static_cast<unsigned>(index - 232);
    return v << 16 | v << 8 | v;
  }
  const unsigned levels[6] = {0, 95, 135, 175, 215, 255};
  int i = index - 16;
  return levels[i / 36] << 16 | levels[(i / 6) % 6] << 8 | levels[i % 6];
}

long Distance(std::uint32_t a, std::uint32_t b) {
  long d = 0;
  for (int shift : {16, 8, 0}) {
    long x = static_cast<long>((a >> shift) & 0xFF) - static_cast<long>((b >> shift) & 0xFF);
    d += x * x;
  }
  return d;
}

TEST(ColorTest, With256ColoursEachVgaColourIsItsNearestFixedEntry) {
  std::set<int> used;
  for (int pc = 0; pc < 16; ++pc) {
    int got = ColorsFor(static_cast<std::uint8_t>(pc), D::k256).foreground;
    ASSERT_GE(got, 16) << "colour " << pc << " uses a themable entry";
    long best = Distance(Xterm256(got), kVgaPalette[pc]);
    for (int i = 16; i < 256; ++i)
      EXPECT_LE(best, Distance(Xterm256(i), kVgaPalette[pc])) << "colour " << pc << ": " << i << " is nearer";
    used.insert(got);
  }
  EXPECT_EQ(used.size(), 16u);
}

TEST(ColorTest, OnePairPerColourCombination) {
  for (D depth : {D::k8, D::k16, D::k256, D::kDirect}) {
    std::set<std::pair<int, int>> seen_colours;
    std::set<int> seen_pairs;
    for (int a = 0; a < 128; ++a) {
      CellColors got = ColorsFor(static_cast<std::uint8_t>(a), depth);
      ASSERT_GE(got.pair, 0);
      ASSERT_LT(got.pair, PairCount(depth));
      EXPECT_EQ(ColorsFor(static_cast<std::uint8_t>(a | 0x80), depth).pair, got.pair);
      if (seen_colours.insert({got.foreground, got.background}).second) {
        EXPECT_TRUE(seen_pairs.insert(got.pair).second) << "pair " << got.pair << " reused, depth " << int(depth);
      }
    }
    EXPECT_EQ(ColorsFor(0x00, depth).pair, 0) << "pair 0 is black on black";
  }
}

TEST(ColorTest, DepthFromTheTerminal) {
  struct Case {
    int colors, pairs;
    bool rgb;
    D want;
  };
  const Case cases[] = {
      {0, 0, false, D::kNone},         {8, 64, false, D::k8},
      {16, 256, false, D::k16},        {256, 65536, false, D::k256},
      {256, 64, false, D::k8},         {0x1000000, 65536, true, D::kDirect},
      {0x1000000, 65536, false, D::k256}, {8, 32, false, D::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DepthFor(c.colors, c.pairs, c.rgb), c.want) << c.colors << " colours, " << c.pairs << " pairs";
}

using GlyphTest = Utf8LocaleTest;

TEST_F(GlyphTest, CustomShapesHaveLookAlikesOnlyWhileTheyAreLoaded) {
  const char32_t want[11] = {U'┌', U'┐', U'┘', U'└', U'⌐', U'ı', U'▪', U'·', U'◦', U'○', U'◯'};
  for (int code = 160; code <= 170; ++code) {
    auto c = static_cast<std::uint8_t>(code);
    EXPECT_EQ(GlyphFor(c, false), want[code - 160]) << "code " << code;
    EXPECT_EQ(GlyphFor(c, true), Cp437ToUnicode(c)) << "code " << code;
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(GlyphFor(c, false))), 1) << "code " << code;
  }
  // Other codes drawn differently still show their standard character.
  for (int code : {65, 159, 171, 219})
    EXPECT_EQ(GlyphFor(static_cast<std::uint8_t>(code), false), Cp437ToUnicode(static_cast<std::uint8_t>(code)));
}

TEST_F(GlyphTest, MarkerFramesAreDistinct) {
  std::set<char32_t> frames;
  for (int code = 167; code <= 170; ++code) frames.insert(GlyphFor(static_cast<std::uint8_t>(code), false));
  EXPECT_EQ(frames.size(), 4u);
}

// A screen of video memory with helpers to put text on it.
struct Screen {
  std::array<std::uint8_t, kScreenBytes> cells{};
  std::array<bool, 256> standard{};
  Screen() {
    for (int i = 0; i < kColumns * kRows; ++i) {
      cells[2 * i] = ' ';
      cells[2 * i + 1] = 0x07;
    }
    standard.fill(true);
  }
  void Put(int row, int column, const std::string& text, std::uint8_t attr = 0x07) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      int at = row * kColumns + column + static_cast<int>(i);
      cells[2 * at] = static_cast<std::uint8_t>(text[i]);
      cells[2 * at + 1] = attr;
    }
  }
  ScreenView View() const {
    ScreenView v;
    v.cells = cells.data();
    v.standard_glyph = &standard;
    return v;
  }
  Frame Build() const {
    Frame f;
    BuildFrame(View(), f);
    return f;
  }
};

TEST(FrameTest, BuildsGlyphsAndAttributes) {
  Screen s;
  s.Put(0, 0, "A\xa7\x01", 0x1E);
  s.cells[2 * 5] = 0;  // NUL is a blank
  Frame f = s.Build();
  EXPECT_EQ(f[0], (Cell{U'A', 0x1E}));
  EXPECT_EQ(f[1], (Cell{U'º', 0x1E}));
  EXPECT_EQ(f[2], (Cell{U'☺', 0x1E}));
  EXPECT_EQ(f[5], (Cell{U' ', 0x07}));
  s.standard[0xA7] = false;  // the custom font is loaded
  EXPECT_EQ(s.Build()[1], (Cell{U'·', 0x1E}));
}

TEST(FrameTest, ChangedRuns) {
  Screen s;
  Frame before = s.Build();
  std::vector<terminal::Run> runs;

  ChangedRuns(nullptr, before, runs);
  ASSERT_EQ(runs.size(), static_cast<std::size_t>(kRows));
  for (int r = 0; r < kRows; ++r) EXPECT_EQ(runs[static_cast<std::size_t>(r)], (terminal::Run{r, 0, kColumns}));

  ChangedRuns(&before, before, runs);
  EXPECT_TRUE(runs.empty());

  Screen t = s;
  t.Put(0, 0, "ab");
  t.Put(0, 5, "c");
  t.Put(3, 78, "de");
  t.Put(24, 79, "z");                // the bottom-right cell
  t.cells[2 * (10 * kColumns + 40) + 1] = 0x70;  // only the attribute
  ChangedRuns(&before, t.Build(), runs);
  EXPECT_EQ(runs, (std::vector<terminal::Run>{{0, 0, 2}, {0, 5, 1}, {3, 78, 2}, {10, 40, 1}, {24, 79, 1}}));

  // The same code, drawn by another glyph once the custom font is loaded.
  Screen u = s;
  u.Put(7, 7, "\xa8");
  Frame standard = u.Build();
  u.standard[0xA8] = false;
  ChangedRuns(&standard, u.Build(), runs);
  EXPECT_EQ(runs, (std::vector<terminal::Run>{{7, 7, 1}}));
}

TEST(FrameTest, ScreenTextKeepsRowsUpToTheLastNonBlankOne) {
  Screen s;
  EXPECT_EQ(ScreenText(s.Build()), "");
  s.cells[2 * 100 + 1] = 0x70;  // a coloured blank is blank
  s.cells[2 * 200] = 0;
  s.cells[2 * 300] = 255;
  EXPECT_EQ(ScreenText(s.Build()), "");

  s.Put(0, 0, "No records found!");
  EXPECT_EQ(ScreenText(s.Build()), "No records found!\n");

  s.Put(3, 2, "\xc9\xcd\xbb  ");
  s.Put(24, 79, "x");
  std::string want = "No records found!\n\n\n  ╔═╗\n";
  for (int r = 4; r < 24; ++r) want += "\n";
  want += std::string(79, ' ') + "x\n";
  EXPECT_EQ(ScreenText(s.Build()), want);
}

TEST(FrameTest, Utf8) {
  std::string s;
  for (char32_t c : {U'A', U'é', U'╬', U'\U0001F600'}) AppendUtf8(c, s);
  EXPECT_EQ(s, "A\xc3\xa9\xe2\x95\xac\xf0\x9f\x98\x80");
}

TEST(NoticeTest, SaysWhatIsNeededAndFitsTheTerminal) {
  for (auto [columns, rows] : {std::pair{60, 20}, std::pair{79, 25}, std::pair{80, 10}, std::pair{12, 3},
                               std::pair{1, 1}}) {
    std::vector<std::string> lines = SizeNotice(columns, rows);
    std::string all;
    for (const std::string& l : lines) {
      EXPECT_LE(l.size(), static_cast<std::size_t>(columns)) << "'" << l << "'";
      all += l + " ";
    }
    if (columns >= 12) {
      EXPECT_NE(all.find("80 columns"), std::string::npos) << all;
      EXPECT_NE(all.find("25 rows"), std::string::npos) << all;
      EXPECT_NE(all.find(std::to_string(columns) + " columns"), std::string::npos) << all;
      EXPECT_NE(all.find(std::to_string(rows) + " rows"), std::string::npos) << all;
    }
  }
}

}  // namespace
}  // namespace platform::terminal

namespace platform::terminal {
namespace {

// Readable stand-ins for a terminal's sequences.
class FakeControls : public Controls {
 public:
  bool last_cell_safe = true;
  std::string MoveTo(int row, int column) const override {
    return "<" + std::to_string(row) + "," + std::to_string(column) + ">";
  }
  std::string MoveToColumn(int column) const override { return "<" + std::to_string(column) + ">"; }
  std::string Normal() const override { return "{0}"; }
  std::string Bold() const override { return "{B}"; }
  std::string Blink() const override { return "{K}"; }
  std::string Reverse() const override { return "{R}"; }
  std::string Foreground(int color) const override { return "{f" + std::to_string(color) + "}"; }
  std::string Background(int color) const override { return "{b" + std::to_string(color) + "}"; }
  bool LastCellSafe() const override { return last_cell_safe; }
};

Frame BlankFrame() {
  Frame f;
  f.fill(Cell{U' ', 0x07});
  return f;
}

// Each case paints a frame after the one before it, on a terminal left as
// the earlier frames left it: what goes to the terminal is the cursor moves
// and glyphs, and colours only where they change.
TEST(PaintTest, SendsColoursOnlyWhereTheyChangeAndMovesOnlyWhereNeeded) {
  struct Step {
    const char* what;
    std::vector<std::pair<int, Cell>> cells;  // index, cell
    std::string sent;
  };
  auto at = [](int row, int column) { return row * kColumns + column; };
  const Step steps[] = {
      {"the first cells: the colours from nothing known, the cursor placed",
       {{at(12, 2), Cell{U'a', 0x0C}}, {at(12, 46), Cell{U'a', 0x0C}}},
       "<12,2>{0}{f9}{b0}a<46>a"},
      {"the marker's next frame: glyphs and column moves only",
       {{at(12, 2), Cell{U'b', 0x0C}}, {at(12, 46), Cell{U'b', 0x0C}}},
       "<2>b<46>b"},
      {"cells side by side: one move", {{at(3, 4), Cell{U'x', 0x0C}}, {at(3, 5), Cell{U'y', 0x0C}}}, "<3,4>xy"},
      {"a new background alone, at a run placed anew", {{at(3, 6), Cell{U'z', 0x1C}}}, "<6>{b4}z"},
      {"blink on: that alone", {{at(3, 7), Cell{U'q', 0x9C}}}, "<7>{K}q"},
      {"blink off: everything set anew", {{at(3, 8), Cell{U'r', 0x1C}}}, "<8>{0}{f9}{b4}r"},
      {"the right margin: the cursor's place is not known after it",
       {{at(5, 79), Cell{U'm', 0x1C}}, {at(6, 0), Cell{U'n', 0x1C}}},
       "<5,79>m<6,0>n"},
  };
  FakeControls controls;
  Painted painted;
  Frame previous = BlankFrame();
  Frame next = previous;
  std::vector<terminal::Run> runs;
  for (const Step& step : steps) {
    for (const auto& [index, cell] : step.cells) next[index] = cell;
    ChangedRuns(&previous, next, runs);
    std::string out;
    PaintRuns(next, runs, ColorDepth::k16, controls, painted, out);
    EXPECT_EQ(out, step.sent) << step.what;
    previous = next;
  }
}

TEST(PaintTest, TheBottomRightCellIsLeftWhereWritingItWouldScroll) {
  for (bool safe : {true, false}) {
    FakeControls controls;
    controls.last_cell_safe = safe;
    Painted painted;
    Frame previous = BlankFrame(), next = BlankFrame();
    next[kColumns * kRows - 2] = Cell{U'y', 0x07};
    next[kColumns * kRows - 1] = Cell{U'z', 0x07};
    std::vector<terminal::Run> runs;
    ChangedRuns(&previous, next, runs);
    std::string out;
    PaintRuns(next, runs, ColorDepth::kNone, controls, painted, out);
    EXPECT_EQ(out, safe ? "<24,78>{0}yz" : "<24,78>{0}y") << safe;
  }
}

TEST(PaintTest, TheCursorGoesTheShorterWay) {
  FakeControls controls;
  Painted painted;
  std::string out;
  PaintCursor(4, 10, controls, painted, out);  // nothing known: the whole move
  PaintCursor(4, 10, controls, painted, out);  // already there: nothing
  PaintCursor(4, 2, controls, painted, out);   // on its row: the column alone
  PaintCursor(7, 2, controls, painted, out);
  EXPECT_EQ(out, "<4,10><2><7,2>");
}

}  // namespace
}  // namespace platform::terminal
