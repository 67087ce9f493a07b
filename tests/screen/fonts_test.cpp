// The font tables and the video BIOS calls of the font load and the cursor.
#include "screen/fonts.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/pc.h"
#include "platform/runtime/testing.h"
#include "platform/scripted/scripted_host.h"
#include "support/custom_glyphs.h"

namespace varnek {
namespace {

using Glyph = std::array<std::uint8_t, 16>;

Glyph GlyphOf(const FontTable& font, int g) {
  Glyph glyph;
  std::copy(font.begin() + 16 * g, font.begin() + 16 * g + 16, glyph.begin());
  return glyph;
}

TEST(Fonts, CustomGlyphsAreTheMarkerAndCornerShapes) {
  for (int g = 0; g < 256; ++g) {
    if (g >= 160 && g <= 170)
      EXPECT_EQ(GlyphOf(CustomFont(), g), testing_support::CustomGlyphRows(g)) << "glyph " << g;
    else
      EXPECT_EQ(GlyphOf(CustomFont(), g), GlyphOf(StandardFont(), g)) << "glyph " << g;
  }
}

TEST(Fonts, StandardFontIsTheVgaFontOfCodePage437) {
  EXPECT_EQ(StandardFont(), platform::RomFont8x16());
  // A few glyphs of the VGA 8x16 font.
  EXPECT_EQ(GlyphOf(StandardFont(), 0), Glyph{});
  EXPECT_EQ(GlyphOf(StandardFont(), ' '), Glyph{});
  EXPECT_EQ(GlyphOf(StandardFont(), 'A'),
            (Glyph{0, 0, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}));
  Glyph full;
  full.fill(0xFF);
  EXPECT_EQ(GlyphOf(StandardFont(), 219), full);
  EXPECT_EQ(GlyphOf(StandardFont(), 196),
            (Glyph{0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The standard a acute is a letter, not a marker frame.
  EXPECT_NE(GlyphOf(StandardFont(), 160), GlyphOf(CustomFont(), 160));
}

struct Call {
  std::uint8_t number;
  platform::Registers regs;
};

class BiosCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetInterruptTrace(pc_, [this](std::uint8_t number, const platform::Registers& in) {
      calls_.push_back({number, in});
    });
  }
  // The calls as (interrupt, AX, BX, CX, DX, BP) rows.
  std::vector<std::array<std::uint16_t, 6>> Rows() const {
    std::vector<std::array<std::uint16_t, 6>> rows;
    for (const Call& c : calls_) rows.push_back({c.number, c.regs.ax, c.regs.bx, c.regs.cx, c.regs.dx, c.regs.bp});
    return rows;
  }
  platform::ScriptedHost host_;
  platform::Pc pc_{host_, platform::RunOptions{}};
  std::vector<Call> calls_;
};

using CallRows = std::vector<std::array<std::uint16_t, 6>>;

TEST_F(BiosCalls, LoadScreenFontSelectsPageSetsModeAndLoadsTheTable) {
  for (ScreenFont font : {ScreenFont::Custom, ScreenFont::Standard}) {
    calls_.clear();
    pc_.Run([&](platform::Pc& pc) {
      pc.GotoXY(10, 10);
      pc.Write("text");
      LoadScreenFont(pc, font);
      EXPECT_EQ(pc.LoadedFont(), font == ScreenFont::Custom ? CustomFont() : StandardFont());
      EXPECT_EQ(platform::ScreenRow(pc.View().cells, 10), "");  // the mode set cleared it
    });
    EXPECT_EQ(Rows(), (CallRows{{0x10, 0x0500, 0, 0, 0, 0},
                            {0x10, 0x0003, 0, 0, 0, 0},
                            {0x10, 0x1110, 0x1000, 0x0100, 0x0000, 0}}));
  }
}

TEST_F(BiosCalls, CursorShapes) {
  pc_.Run([&](platform::Pc& pc) {
    LoadScreenFont(pc, ScreenFont::Custom);
    pc.GotoXY(20, 5);
    SetCursorVisible(pc, true);
    EXPECT_EQ(pc.CursorShape(), 0x0706);  // start 7, end 6
    EXPECT_EQ(pc.WhereX(), 20);
    EXPECT_EQ(pc.WhereY(), 5);
    SetCursorVisible(pc, false);
    EXPECT_EQ(pc.CursorShape(), 0x1900);
    EXPECT_FALSE(pc.View().cursor_visible);
  });
  const CallRows rows = Rows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[3], (std::array<std::uint16_t, 6>{0x10, 0x0100, 0, 0x0706, 0, 0}));
  EXPECT_EQ(rows[4], (std::array<std::uint16_t, 6>{0x10, 0x0100, 0, 0x1900, 0, 0}));
}

}  // namespace
}  // namespace varnek
