// Finding a caller in the list: `/` with a name or a record number, n and
// N, the Find prompt on row 25 and what it leaves on the screen.
#include "records/find.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console/cp437.h"
#include "records/browser.h"
#include "records/record_fixture.h"
#include "screen/fonts.h"
#include "support/case_names.h"

namespace varnek {
namespace {

namespace keys = platform::keys;
using platform::ScriptedKey;
using Named = std::map<int, std::string>;

constexpr int kRow25 = 25;
constexpr int kRowBytes = 160;  // a character and an attribute for each of 80 columns
constexpr std::uint8_t kMarkerFirst = 167, kMarkerLast = 170;

// 45 callers, "CALLER n" but these; names in code page 437, as PCBoard keeps
// them.
const Named& Board() {
  static const Named named = {
      {5, "JOHN SMITH"},
      {12, "RAM\xA2N NU\xA5" "EZ"},  // o with acute (no capital in the code page), N with tilde
      {13, "HANS M\x9ALLER"},       // U with diaeresis
      {14, "J\x8EGER"},             // A with diaeresis
      {15, "FRAN\x80OIS"},          // C with cedilla
      {16, "STRA\xE1" "ENBAHN"},     // sharp s, which has no capital
      {17, "BENO\x8CT"},            // i with circumflex, which has no capital
      {18, "REN\x90" "E"},           // E with acute
      {25, "MARY SMITHSON"},
      {30, "jos\x82 mu\xA4oz"},      // all small: e with acute, n with tilde
      {44, "SMITH ANNA"},
  };
  return named;
}

constexpr int kBoardCount = 45;

int PageTopOf(int record) { return (record - 1) / 20 * 20 + 1; }

// `/`, the text, Enter.
std::vector<ScriptedKey> Find(std::string_view text) {
  std::vector<ScriptedKey> k = {keys::Plain('/')};
  for (const ScriptedKey& key : keys::Text(text)) k.push_back(key);
  k.push_back(keys::Enter());
  return k;
}
std::vector<ScriptedKey> Then(std::vector<ScriptedKey> k, const std::vector<ScriptedKey>& more) {
  k.insert(k.end(), more.begin(), more.end());
  return k;
}
const ScriptedKey kNext = keys::Plain('n');
const ScriptedKey kPrevious = keys::Plain('N');

// What row 25 and the marker look like each time the screen is shown.
class FindWatcher : public testing::ListHost {
 public:
  using ListHost::ListHost;
  struct Shown {
    std::uint64_t ms;
    std::string text;   // trailing blanks dropped
    std::string cells;  // characters and attributes
    int cursor_column;  // 1-based
    int cursor_row;
    std::uint16_t cursor_shape;
    std::vector<int> marker_rows;  // rows whose column 3 holds a marker frame
    int marker_glyph;              // of the first of them
  };
  void Present(const platform::ScreenView& screen) override {
    Shown s{ElapsedMs(),
            platform::ScreenRow(screen.cells, kRow25),
            std::string(reinterpret_cast<const char*>(screen.cells) + (kRow25 - 1) * kRowBytes, kRowBytes),
            screen.cursor_column + 1,
            screen.cursor_row + 1,
            screen.cursor_shape,
            {},
            0};
    for (int row = 4; row <= 23; ++row) {
      const std::uint8_t glyph = screen.cells[((row - 1) * 80 + 2) * 2];
      if (glyph < kMarkerFirst || glyph > kMarkerLast) continue;
      if (s.marker_rows.empty()) s.marker_glyph = glyph;
      s.marker_rows.push_back(row);
    }
    shown.push_back(std::move(s));
    ScriptedHost::Present(screen);
  }
  // The marker's delays: the screen as each one began.
  void Sleep(std::uint32_t ms, platform::Keyboard& keyboard) override {
    if (!shown.empty()) at_delays.push_back(shown.back());
    ScriptedHost::Sleep(ms, keyboard);
  }
  std::vector<Shown> shown;
  std::vector<Shown> at_delays;
};

struct Searched {
  int exit_code = -1;
  BrowserState state;
  int pages = 0;
  int beeps = 0;
  std::size_t keys_left = 0;
  std::vector<FindWatcher::Shown> shown;
  std::string screen, attributes;  // as the run left them
  std::string row25;               // its characters and attributes, as the run left it
};

// The list of `count` records with the marker on `current`, on its page, the
// cursor hidden as the program has it there; Esc is added to the keys.
Searched Search(int count, const Named& named, int current, std::vector<ScriptedKey> script) {
  testing::TempDir dir;
  script.push_back(keys::Esc());
  FindWatcher host(std::move(script));
  platform::Pc pc(host, testing::Run::Options(dir));
  Searched s;
  s.state.Current = s.state.Previous = static_cast<std::int16_t>(current);
  s.state.PageTop = static_cast<std::int16_t>(PageTopOf(current));
  s.exit_code = pc.Run([&](platform::Pc& p) {
    NameList list = testing::MakeList(p, count, named);
    testing::ListKeeper keep(p, list);
    SetCursorVisible(p, false);
    BrowseList(p, s.state, list);
  });
  s.pages = host.pages_drawn();
  s.beeps = host.beeps();
  s.keys_left = host.KeysLeft();
  s.shown = host.shown;
  s.screen = platform::ScreenText(pc.View().cells);
  s.attributes = platform::AttributeText(pc.View().cells);
  s.row25.assign(reinterpret_cast<const char*>(pc.View().cells) + (kRow25 - 1) * kRowBytes, kRowBytes);
  return s;
}

struct FindCase {
  std::string name;
  std::vector<ScriptedKey> keys;
  int current_after;
  int beeps = 0;
  int pages_drawn = 1;  // the first page included
  int current = 1;      // marked on entry
  int count = kBoardCount;
};
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindKeys : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindKeys, MarkTheRecordFoundOnItsPage) {
  const FindCase& c = GetParam();
  const Searched s = Search(c.count, Board(), c.current, c.keys);
  ASSERT_EQ(s.exit_code, 0);
  EXPECT_EQ(s.keys_left, 0u);
  EXPECT_EQ(s.state.Current, c.current_after);
  EXPECT_EQ(s.state.Previous, c.current_after);
  EXPECT_EQ(s.state.PageTop, PageTopOf(c.current_after));
  EXPECT_EQ(s.state.PageBottom, std::min(PageTopOf(c.current_after) + 19, c.count));
  EXPECT_EQ(s.beeps, c.beeps);
  EXPECT_EQ(s.pages, c.pages_drawn);
  ASSERT_FALSE(s.shown.empty());
  EXPECT_EQ(s.row25, s.shown.front().cells) << "row 25 as it was once Esc was read";
  EXPECT_EQ(s.shown.back().marker_rows, std::vector<int>{ListRow(c.current_after)});
}

const std::vector<FindCase>& FindCases() {
  static const std::vector<FindCase> cases = {
      {"a part of a name", Find("SMITH"), 5},
      {"small letters find capitals", Find("smith"), 5},
      {"capitals find small letters, accented ones too", Find("JOS\x90 MU\xA5OZ"), 30, 0, 2},
      {"small n with tilde finds the capital", Find("nu\xA4" "ez"), 12},
      {"small u with diaeresis finds the capital", Find("m\x81ller"), 13},
      {"small a with diaeresis finds the capital", Find("j\x84ger"), 14},
      {"small c with cedilla finds the capital", Find("fran\x87ois"), 15},
      {"small e with acute finds the capital", Find("ren\x82" "e"), 18},
      {"the sharp s, which has no capital, finds itself", Find("stra\xE1" "e"), 16},
      {"the sharp s is not ss", Find("strasse"), 1, 1},
      {"i with circumflex finds itself", Find("BENO\x8CT"), 17},
      {"i with circumflex is not i", Find("benoit"), 1, 1},
      {"o with acute is not o", Find("ramon"), 1, 1},
      {"the blanks after a name are not searched", Find("SMITH "), 44, 0, 2},
      {"the search starts after the marked record", Find("smith"), 25, 0, 2, 5},
      {"the search wraps past the last record", Find("smith"), 5, 0, 2, 44},
      {"the marked record itself comes last", Find("anna"), 44, 0, 1, 44},
      {"a record number on another page", Find("44"), 44, 0, 2},
      {"a record number on the same page", Find("20"), 20},
      {"a record number with leading zeros", Find("007"), 7},
      {"the last record number", Find("45"), 45, 0, 2, 30},
      {"record number 0 rings", Find("0"), 3, 1, 1, 3},
      {"a record number past the last rings", Find("46"), 3, 1, 1, 3},
      {"a record number past 32 bits rings", Find("99999999999"), 3, 1, 1, 3},
      {"digits with a blank are a name", Find("CALLER 9"), 9},
      {"no name holds it: a beep and the marker stays", Find("zzz"), 22, 1, 1, 22},
      {"Esc closes the prompt without moving and keeps no search",
       Then({keys::Plain('/'), keys::Plain('s'), keys::Plain('m'), keys::Esc()}, {kNext}), 1, 1},
      {"Enter on an empty prompt moves nothing", Find(""), 1},
      {"Backspace edits the prompt",
       Then({keys::Plain('/'), keys::Plain('s'), keys::Plain('x'), keys::Backspace()},
            Then(keys::Text("mith"), {keys::Enter()})),
       5},
      {"cursor and function keys type nothing into the prompt",
       {keys::Plain('/'), keys::Extended(75), keys::Plain('4'), keys::Extended(59), keys::Plain('4'), keys::Enter()},
       44, 0, 2},
      {"n finds the next, wrapping", Then(Find("smith"), {kNext, kNext, kNext}), 5, 0, 4},
      {"N finds the previous, wrapping", Then(Find("smith"), {kPrevious, kPrevious}), 25, 0, 3},
      {"n and N with no search yet ring", {kNext, kPrevious}, 1, 2},
      {"n with no match rings again", Then(Find("zzz"), {kNext}), 1, 2},
      {"a record number is no search for n", Then(Find("44"), {kNext}), 44, 1, 2},
      {"n searches the last text from the record marked since", Then(Find("smith"), {keys::Extended(81), kNext}),
       44, 0, 3},
      {"extended keys with the codes of /, n and N do nothing",
       {keys::Extended('/'), keys::Extended('n'), keys::Extended('N')}, 1},
      {"the last of 32767 records by name", Find("CALLER 32767"), 32767, 0, 2, 1, 32767},
      {"the last of 32767 records by number", Find("32767"), 32767, 0, 2, 1, 32767},
      {"N from record 1 of 32767 wraps to the last holder", Then(Find("CALLER 1"), {kPrevious, kPrevious}), 19999, 0,
       2, 1, 32767},
  };
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, FindKeys, ::testing::ValuesIn(FindCases()), testing_support::NameOfRow());

// ---- Row 25 ---------------------------------------------------------------

// The text row 25 showed last before `ms`.
std::string RowBefore(const Searched& s, std::uint64_t ms) {
  std::string text;
  for (const auto& shown : s.shown)
    if (shown.ms < ms) text = shown.text;
  return text;
}

struct WhyCase {
  std::string name;
  std::vector<ScriptedKey> keys;  // at once; an ignored key comes at 500 ms
  std::string row;                // row 25 until then
  int beeps = 1;
};
void PrintTo(const WhyCase& c, std::ostream* os) { *os << c.name; }

class FindSaysWhy : public ::testing::TestWithParam<WhyCase> {};

TEST_P(FindSaysWhy, OnRow25UntilTheNextKey) {
  const WhyCase& c = GetParam();
  std::vector<ScriptedKey> script = c.keys;
  script.push_back(keys::Plain('x', 500));
  const Searched s = Search(kBoardCount, Board(), 3, script);
  ASSERT_EQ(s.exit_code, 0);
  EXPECT_EQ(s.state.Current, 3) << "the marker stays";
  EXPECT_EQ(RowBefore(s, 500), c.row);
  const auto& why = [&]() -> const FindWatcher::Shown& {
    for (const auto& shown : s.shown)
      if (shown.text == c.row) return shown;
    return s.shown.front();
  }();
  ASSERT_EQ(why.text, c.row);
  // White on black, the label light cyan, the text white, why light red.
  auto at = [&](int column) { return why.cells[(column - 1) * 2]; };
  auto attr = [&](int column) { return static_cast<int>(static_cast<std::uint8_t>(why.cells[(column - 1) * 2 + 1])); };
  int say = 8;
  while (say < 79 && !(at(say) == ' ' && at(say + 1) == ' ')) ++say;
  int end = 79;
  while (end > say && at(end) == ' ') --end;
  for (int column = 1; column <= end; ++column) {
    const int expected = column == 1 ? 0x0F : column <= 7 ? 0x0B : column < say ? 0x0F : 0x0C;
    EXPECT_EQ(attr(column), expected) << "column " << column;
  }
  EXPECT_EQ(why.cursor_shape, 0x1900) << "no cursor while it says why";
  EXPECT_NE(RowBefore(s, 1000), c.row) << "the ignored key took it away";
  EXPECT_EQ(s.row25, s.shown.front().cells);
  EXPECT_EQ(s.beeps, c.beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindSaysWhy,
    ::testing::Values(WhyCase{"no name holds the text", Find("zz top"), " Find: zz top  not found"},
                      WhyCase{"accented letters as typed", Find("nu\xA4o"), " Find: nuño  not found"},
                      WhyCase{"no record of the number", Find("46"), " Find: 46  no such record: 1 to 45"},
                      WhyCase{"n with no match", Then(Find("zz"), {keys::Plain('x'), kNext}), " Find: zz  not found",
                              2}),
    testing_support::NameOfRow());

TEST(FindPrompt, TypesOnRow25WithTheCursorThenPutsTheRowBack) {
  const Searched s = Search(kBoardCount, Board(), 1,
                            {keys::Plain('/', 0), keys::Plain('s', 0), keys::Plain('m', 0), keys::Plain(27, 300)});
  ASSERT_EQ(s.exit_code, 0);
  const auto typing = std::find_if(s.shown.rbegin(), s.shown.rend(), [](const auto& x) { return x.ms < 300; });
  ASSERT_NE(typing, s.shown.rend());
  EXPECT_EQ(typing->text, " Find: sm");
  EXPECT_EQ(typing->cursor_column, 10);
  EXPECT_EQ(typing->cursor_row, 25);
  EXPECT_EQ(typing->cursor_shape, 0x0706) << "the cursor shows while typing";
  EXPECT_EQ(typing->text.size(), 9u) << "the rest of the row blank";
  for (int col = 10; col <= 79; ++col) EXPECT_EQ(typing->cells[(col - 1) * 2], ' ') << col;
  EXPECT_EQ(s.shown.front().text, s.shown.back().text);
  EXPECT_EQ(s.shown.back().cells, s.shown.front().cells) << "put back while the list waits";
  EXPECT_EQ(s.shown.back().cursor_shape, 0x1900);
  EXPECT_EQ(s.beeps, 0);
}

// The whole screen, characters and colours, as a run that only left it.
struct SameScreenCase {
  std::string name;
  std::vector<ScriptedKey> keys;
};
void PrintTo(const SameScreenCase& c, std::ostream* os) { *os << c.name; }

class FindLeavesTheScreen : public ::testing::TestWithParam<SameScreenCase> {};

TEST_P(FindLeavesTheScreen, AsItWasOnceThePromptIsClosed) {
  const Searched before = Search(kBoardCount, Board(), 3, {});
  const Searched after = Search(kBoardCount, Board(), 3, GetParam().keys);
  ASSERT_EQ(after.exit_code, 0);
  EXPECT_EQ(after.state.Current, 3);
  EXPECT_EQ(after.screen, before.screen);
  EXPECT_EQ(after.attributes, before.attributes);
  EXPECT_EQ(after.pages, 1);
  EXPECT_EQ(after.shown.back().cursor_shape, before.shown.back().cursor_shape);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindLeavesTheScreen,
    ::testing::Values(SameScreenCase{"Esc", {keys::Plain('/'), keys::Plain('a'), keys::Esc()}},
                      SameScreenCase{"no match and a key", Then(Find("zzz"), {keys::Plain('x')})},
                      SameScreenCase{"a number out of range and a key", Then(Find("0"), {keys::Plain('x')})},
                      SameScreenCase{"n with no search", {kNext}}),
    testing_support::NameOfRow());

// ---- The marker after a jump ----------------------------------------------

struct JumpCase {
  std::string name;
  std::string text;
  int record;
};
void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.name; }

class FindMarker : public ::testing::TestWithParam<JumpCase> {};

// The jump comes at 80 ms, Esc at 330 ms: the marker pulses on the record's
// row alone, from its first frame, and the row it left is blank.
TEST_P(FindMarker, PulsesOnTheRecordFoundAlone) {
  const JumpCase& c = GetParam();
  std::vector<ScriptedKey> script = Find(c.text);
  for (auto& key : script) key.at_ms = 0;
  script.push_back(keys::Plain(27, 330));
  testing::TempDir dir;
  FindWatcher host(script);
  platform::Pc pc(host, testing::Run::Options(dir));
  BrowserState state;
  state.Current = state.Previous = 3;
  EXPECT_EQ(pc.Run([&](platform::Pc& p) {
    NameList list = testing::MakeList(p, kBoardCount, Board());
    testing::ListKeeper keep(p, list);
    BrowseList(p, state, list);
  }), 0);
  std::vector<int> frames;
  std::vector<std::uint64_t> times;
  for (const auto& shown : host.at_delays) {
    if (shown.ms == 0) continue;  // the frame on record 3 before the keys were read
    EXPECT_EQ(shown.marker_rows, std::vector<int>{ListRow(c.record)}) << "at " << shown.ms << " ms";
    frames.push_back(shown.marker_glyph);
    times.push_back(shown.ms);
  }
  EXPECT_EQ(frames, (std::vector<int>{167, 168, 169, 170})) << "from the first frame";
  EXPECT_EQ(times, (std::vector<std::uint64_t>{80, 160, 240, 320})) << "every 80 ms";
  EXPECT_EQ(pc.View().cells[((ListRow(3) - 1) * 80 + 2) * 2], ' ');
  EXPECT_EQ(pc.View().cells[((ListRow(3) - 1) * 80 + 46) * 2], ' ');
  EXPECT_EQ(state.Current, c.record);
  EXPECT_EQ(platform::ScreenRow(pc.View().cells, 4).substr(0, 9),
            "    " + std::string(c.record > 20 ? " 41" : "  1") + ". ");
}

INSTANTIATE_TEST_SUITE_P(Table, FindMarker,
                         ::testing::Values(JumpCase{"on the same page", "SMITH", 5},
                                           JumpCase{"on another page", "anna", 44}),
                         testing_support::NameOfRow());

// ---- The letters ----------------------------------------------------------

// Each capital of code page 437 folds as Unicode lowers its character, where
// the code page has the small letter; every other code folds to itself.
TEST(FoldCase, FollowsUnicodeWithinTheCodePage) {
  const std::string old = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = platform::Cp437ToUnicode(static_cast<std::uint8_t>(code));
    const auto lower = static_cast<char32_t>(std::towlower(static_cast<std::wint_t>(glyph)));
    std::uint8_t expected = static_cast<std::uint8_t>(code);
    if (lower != glyph)
      if (auto small = platform::UnicodeToCp437(lower)) expected = *small;
    EXPECT_EQ(FoldCase(static_cast<std::uint8_t>(code)), expected) << "code " << code;
  }
  std::setlocale(LC_CTYPE, old.c_str());
}

}  // namespace
}  // namespace varnek
