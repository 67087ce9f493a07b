// The screen-image decoder and the stored list screen.
#include "screen/screen_image.h"

#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"
#include "support/case_names.h"

namespace varnek {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Cell {
  std::uint8_t ch;
  std::uint8_t attr;
};

struct DecodeCase {
  std::string name;
  Bytes image;
  std::uint16_t length;       // bytes of `image` given to the decoder
  std::uint16_t offset;       // where the first cell goes
  std::map<std::uint16_t, Cell> cells;  // byte offset -> what the decoder drew
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

std::map<std::uint16_t, Cell> Run(std::uint16_t from, int cells, Cell cell) {
  std::map<std::uint16_t, Cell> m;
  for (int k = 0; k < cells; ++k) m[static_cast<std::uint16_t>(from + 2 * k)] = cell;
  return m;
}

std::map<std::uint16_t, Cell> Merge(std::map<std::uint16_t, Cell> a, const std::map<std::uint16_t, Cell>& b) {
  for (const auto& [k, v] : b) a[k] = v;
  return a;
}

DecodeCase Case(std::string name, Bytes image, std::map<std::uint16_t, Cell> cells, std::uint16_t offset = 0) {
  const auto length = static_cast<std::uint16_t>(image.size());
  return {std::move(name), std::move(image), length, offset, std::move(cells)};
}

const std::vector<DecodeCase>& DecodeCases() {
  static const std::vector<DecodeCase> cases = {
      Case("character before any colour code is black on black", {'A'}, {{0, {'A', 0x00}}}),
      Case("foreground then background", {0x0E, 0x14, 'A'}, {{0, {'A', 0x4E}}}),
      Case("background then foreground", {0x14, 0x0E, 'A'}, {{0, {'A', 0x4E}}}),
      Case("foreground keeps the background", {0x13, 0x05, 'A', 0x0A, 'B'},
           {{0, {'A', 0x35}}, {2, {'B', 0x3A}}}),
      Case("background keeps foreground and blink", {0x0C, 0x1B, 0x11, 'A', 0x17, 'B'},
           {{0, {'A', 0x9C}}, {2, {'B', 0xFC}}}),
      Case("blink toggled twice is off again", {0x0F, 0x1B, 'A', 0x1B, 'B'},
           {{0, {'A', 0x8F}}, {2, {'B', 0x0F}}}),
      Case("codes 28-31 take one byte and do nothing", {0x0F, 28, 29, 'A', 30, 31, 'B'},
           {{0, {'A', 0x0F}}, {2, {'B', 0x0F}}}),
      Case("code 25 with n = 0 draws one blank", {0x0F, 25, 0, 'B'}, {{0, {' ', 0x0F}}, {2, {'B', 0x0F}}}),
      Case("code 25 with n = 255 draws 256 blanks", {0x0F, 25, 255, 'B'},
           Merge(Run(0, 256, {' ', 0x0F}), {{512, {'B', 0x0F}}})),
      Case("code 26 with n = 0 draws one character", {0x0F, 26, 0, 'x', 'B'},
           {{0, {'x', 0x0F}}, {2, {'B', 0x0F}}}),
      Case("code 26 with n = 255 draws 256 characters", {0x0F, 26, 255, 0xC4, 'B'},
           Merge(Run(0, 256, {0xC4, 0x0F}), {{512, {'B', 0x0F}}})),
      Case("code 26 draws a code as a character and starts no row", {0x0F, 26, 1, 24, 26, 0, 25, 26, 0, 0, 'B'},
           {{0, {24, 0x0F}}, {2, {24, 0x0F}}, {4, {25, 0x0F}}, {6, {0, 0x0F}}, {8, {'B', 0x0F}}}),
      Case("code 24 starts the next row", {0x0F, 'A', 24, 'B', 24, 24, 'C'},
           {{0, {'A', 0x0F}}, {160, {'B', 0x0F}}, {480, {'C', 0x0F}}}),
      Case("a long row runs on, and code 24 goes to the row after its start",
           {0x0F, 26, 89, '-', 24, 'B'}, Merge(Run(0, 90, {'-', 0x0F}), {{160, {'B', 0x0F}}})),
      Case("colours stay across rows", {0x16, 0x02, 'A', 24, 'B'}, {{0, {'A', 0x62}}, {160, {'B', 0x62}}}),
      Case("a last code 24 draws nothing", {0x0F, 'A', 24}, {{0, {'A', 0x0F}}}),
      Case("nothing is clipped at row 25", {0x0F, 'Z', 'Y'}, {{3998, {'Z', 0x0F}}, {4000, {'Y', 0x0F}}}, 3998),
      Case("positions wrap within the segment", {0x0F, 'A', 'B', 24, 'C'},
           {{0xFFFE, {'A', 0x0F}}, {0x0000, {'B', 0x0F}}, {0x009E, {'C', 0x0F}}}, 0xFFFE),
  };
  return cases;
}

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// Decodes `image` (only `length` of it) after a screen cleared in light grey
// on blue, and returns the 64 KiB segment and the console attribute after.
struct Decoded {
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> after;
  std::uint8_t attr = 0;
  int cursor_x = 0, cursor_y = 0;
};

Decoded Decode(const Bytes& image, std::uint16_t length, std::uint16_t offset, std::uint8_t start_attr = 0x17) {
  platform::ScriptedHost host;
  platform::Pc pc(host, platform::RunOptions{});
  Decoded d;
  pc.Run([&](platform::Pc& p) {
    std::uint8_t* video = p.VideoMemory();
    for (std::size_t k = 4000; k < 0x10000; ++k) video[k] = static_cast<std::uint8_t>(k * 37 + 11);
    p.SetTextAttr(start_attr);
    p.GotoXY(40, 12);
    d.before.assign(video, video + 0x10000);
    DrawScreenImage(p, image.data(), video, offset, length);
    d.after.assign(video, video + 0x10000);
    d.attr = p.TextAttr();
    d.cursor_x = p.WhereX();
    d.cursor_y = p.WhereY();
  });
  return d;
}

TEST_P(DecodeTest, DrawsExactlyTheCellsOfTheImage) {
  const DecodeCase& c = GetParam();
  Bytes image = c.image;
  // What follows the image in memory must never be read.
  image.insert(image.end(), {26, 9, 'Q', 'Q', 'Q'});
  const Decoded d = Decode(image, c.length, c.offset);

  std::vector<std::uint8_t> expected = d.before;
  for (std::size_t k = 0; k < 4000; k += 2) {
    expected[k] = ' ';
    expected[k + 1] = d.attr;
  }
  for (const auto& [at, cell] : c.cells) {
    expected[at] = cell.ch;
    expected[static_cast<std::uint16_t>(at + 1)] = cell.attr;
  }
  for (std::size_t k = 0; k < expected.size(); ++k)
    ASSERT_EQ(int(d.after[k]), int(expected[k])) << "byte offset " << k;
}

INSTANTIATE_TEST_SUITE_P(Codes, DecodeTest, ::testing::ValuesIn(DecodeCases()), testing_support::NameOfRow());

TEST(DrawScreenImage, ClearsInBlackBackgroundKeepingForegroundAndBlink) {
  const Decoded d = Decode({}, 0, 0, 0xDE);  // blink, light magenta background, yellow
  EXPECT_EQ(d.attr, 0x8E);
  EXPECT_EQ(d.cursor_x, 1);
  EXPECT_EQ(d.cursor_y, 1);
  for (std::size_t k = 0; k < 4000; k += 2) {
    ASSERT_EQ(d.after[k], ' ') << k;
    ASSERT_EQ(d.after[k + 1], 0x8E) << k;
  }
  EXPECT_TRUE(std::equal(d.after.begin() + 4000, d.after.end(), d.before.begin() + 4000));
}

TEST(DrawScreenImage, DecodingLeavesConsoleColoursAndCursorAlone) {
  const Decoded d = Decode({0x1C, 0x01, 'A', 24, 'B'}, 5, 0, 0x0F);
  EXPECT_EQ(d.attr, 0x0F);
  EXPECT_EQ(d.cursor_x, 1);
  EXPECT_EQ(d.cursor_y, 1);
}

TEST(DrawScreenImage, ARunCutOffByTheLengthDrawsNothingAndReadsNoFurther) {
  for (const Bytes& image : {Bytes{0x0F, 'A', 25}, Bytes{0x0F, 'A', 26}, Bytes{0x0F, 'A', 26, 3}}) {
    Bytes memory = image;
    memory.insert(memory.end(), {200, 'Q', 'Q'});  // operands that must not be taken
    const Decoded d = Decode(memory, static_cast<std::uint16_t>(image.size()), 0);
    EXPECT_EQ(d.after[0], 'A');
    for (std::size_t k = 2; k < 4000; k += 2) {
      ASSERT_EQ(d.after[k], ' ') << "image size " << image.size() << ", cell " << k / 2;
      ASSERT_EQ(d.after[k + 1], d.attr) << "image size " << image.size() << ", cell " << k / 2;
    }
  }
}

// ---- The list screen, against its tables ----------------------------------

struct Expected {
  std::optional<std::uint8_t> ch;  // nullopt: any
  std::optional<std::uint8_t> fg;  // nullopt: any
  std::uint8_t bg = 0;
};

class ListScreen {
 public:
  ListScreen() {
    for (auto& row : cells_)
      for (auto& c : row) c = {std::uint8_t{' '}, std::nullopt, 0};
  }
  void Put(int row, int col, std::uint8_t ch, std::optional<std::uint8_t> fg, std::uint8_t bg) {
    cells_[row - 1][col - 1] = {ch, fg, bg};
  }
  void Text(int row, int col, std::string_view s, std::uint8_t fg, std::uint8_t bg) {
    for (char c : s) Put(row, col++, static_cast<std::uint8_t>(c), fg, bg);
  }
  void Fill(int row, int from, int to, std::uint8_t ch, std::optional<std::uint8_t> fg, std::uint8_t bg) {
    for (int c = from; c <= to; ++c) Put(row, c, ch, fg, bg);
  }
  void Colour(int row, int from, int to, std::uint8_t fg) {
    for (int c = from; c <= to; ++c) cells_[row - 1][c - 1].fg = fg;
  }
  const Expected& at(int row, int col) const { return cells_[row - 1][col - 1]; }

 private:
  std::array<std::array<Expected, 80>, 25> cells_;
};

ListScreen TheTables() {
  constexpr std::uint8_t black = 0, blue = 1, cyan = 3, red = 4, light_grey = 7, dark_grey = 8,
                         light_blue = 9, light_cyan = 11, white = 15;
  ListScreen s;
  s.Put(1, 2, 218, white, black);
  s.Fill(1, 3, 77, 196, white, black);
  s.Put(1, 78, 191, white, black);

  s.Put(2, 2, 179, light_grey, black);
  s.Put(2, 78, 179, light_grey, black);
  s.Fill(2, 3, 77, ' ', white, blue);
  s.Text(2, 6, "#  Username", white, blue);
  s.Text(2, 33, "Security Level", white, blue);

  s.Put(3, 2, 192, dark_grey, black);
  s.Fill(3, 3, 77, 196, dark_grey, black);
  s.Put(3, 78, 217, dark_grey, black);

  s.Fill(4, 55, 60, 196, white, black);
  s.Put(4, 61, ' ', white, black);
  s.Text(4, 62, "Help", white, black);
  s.Put(4, 66, ' ', white, black);
  s.Fill(4, 67, 72, 196, white, black);
  s.Colour(4, 55, 56, dark_grey);
  s.Colour(4, 71, 72, dark_grey);
  s.Colour(4, 57, 58, cyan);
  s.Colour(4, 69, 70, cyan);
  s.Colour(4, 59, 61, light_cyan);
  s.Colour(4, 67, 68, light_cyan);
  s.Colour(4, 62, 66, white);

  s.Put(5, 51, ' ', std::nullopt, light_grey);
  s.Put(5, 52, 218, white, light_grey);
  s.Fill(5, 53, 76, 196, white, light_grey);
  s.Put(5, 77, 191, dark_grey, light_grey);
  s.Put(5, 78, ' ', dark_grey, light_grey);

  for (int row = 6; row <= 11; ++row) {
    s.Put(row, 51, ' ', std::nullopt, light_grey);
    s.Put(row, 52, 179, white, light_grey);
    s.Fill(row, 53, 76, ' ', std::nullopt, light_grey);
    s.Put(row, 77, 179, dark_grey, light_grey);
    s.Put(row, 78, ' ', std::nullopt, light_grey);
  }
  struct Help {
    int row;
    int key_at;
    std::string key;
    int square_at;
    int action_at;
    std::string action;
  };
  const Help help[] = {
      {6, 57, "\x18,\x19,", 62, 64, "Up/Down"},      {7, 54, "PgUp,PgDn", 64, 66, "Next Page"},
      {8, 54, "Home, End", 64, 66, "First/Last"},    {9, 54, "Alt-D", 60, 62, "Delete Record"},
      {10, 55, "Enter", 61, 63, "View Record"},      {11, 59, "ESC", 63, 65, "Quits"},
  };
  for (const Help& h : help) {
    s.Text(h.row, h.key_at, h.key, black, light_grey);
    s.Put(h.row, h.square_at, 254, red, light_grey);
    s.Text(h.row, h.action_at, h.action, black, light_grey);
  }

  s.Put(12, 51, ' ', std::nullopt, light_grey);
  s.Put(12, 52, 192, white, light_grey);
  s.Fill(12, 53, 76, 196, dark_grey, light_grey);
  s.Put(12, 77, 217, dark_grey, light_grey);
  s.Put(12, 78, ' ', dark_grey, light_grey);

  s.Fill(24, 1, 80, 196, light_grey, black);
  s.Put(25, 2, 254, light_blue, black);
  s.Text(25, 3, " Varnek by Dravon [QZR] ", light_blue, black);
  s.Put(25, 27, 254, light_blue, black);
  return s;
}

TEST(ListScreenImage, DecodesToTheListScreenCellByCell) {
  static_assert(sizeof(ListScreenImage) == 373);
  const ListScreen tables = TheTables();
  const Decoded d = Decode(Bytes(ListScreenImage.begin(), ListScreenImage.end()), kListScreenImageLength, 0, 0x0F);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const std::size_t at = static_cast<std::size_t>(((row - 1) * 80 + col - 1) * 2);
      const Expected& e = tables.at(row, col);
      const std::uint8_t ch = d.after[at], attr = d.after[at + 1];
      if (e.ch) {
        EXPECT_EQ(int(ch), int(*e.ch)) << "row " << row << " column " << col;
      }
      if (e.fg) {
        EXPECT_EQ(attr & 0x0F, int(*e.fg)) << "row " << row << " column " << col;
      }
      EXPECT_EQ((attr >> 4) & 0x07, int(e.bg)) << "row " << row << " column " << col;
      EXPECT_EQ(attr & 0x80, 0) << "row " << row << " column " << col;
    }
  // Nothing below the 25th row.
  EXPECT_TRUE(std::equal(d.after.begin() + 4000, d.after.end(), d.before.begin() + 4000));
}

TEST(ListScreenImage, StartsWithTheHeadingFrameAndEndsWithANewRow) {
  const Bytes first_row = {0x0F, 0x10, 0x20, 0xDA, 0x1A, 0x4A, 0xC4, 0xBF, 0x18};
  EXPECT_TRUE(std::equal(first_row.begin(), first_row.end(), ListScreenImage.begin()));
  EXPECT_EQ(ListScreenImage.back(), 24);
}

}  // namespace
}  // namespace varnek
