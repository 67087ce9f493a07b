// The list browser: keys, page rules, the list lines and the marker.
#include "records/browser.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/record_fixture.h"
#include "support/case_names.h"

namespace varnek {
namespace {

namespace keys = platform::keys;
using platform::ScriptedKey;
using testing::TempDir;

constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kEnd = 79, kDown = 80, kPgDn = 81, kAltD = 32;

ScriptedKey X(std::uint8_t scan) { return keys::Extended(scan); }

// The list line of a record as the page shows it, columns 1-50, no markers.
std::string Line(int number, int level) {
  std::string number_text = std::to_string(number);
  if (number_text.size() < 3) number_text.insert(0, 3 - number_text.size(), ' ');
  std::string line = "    " + number_text + ". " + testing::RecordName(number) + "     " + std::to_string(level);
  line.resize(50, ' ');
  return line;
}

std::string CellText(const std::uint8_t* cells, int row, int from, int to) {
  std::string s;
  for (int col = from; col <= to; ++col) s += static_cast<char>(cells[((row - 1) * 80 + col - 1) * 2]);
  return s;
}

struct BrowseCase {
  std::string name;
  int count;
  int current;   // Current and Previous on entry
  int page_top;  // PageTop on entry
  std::vector<ScriptedKey> keys;
  int result;
  int page_top_after;
  int current_after;
  int pages_drawn;
};
void PrintTo(const BrowseCase& c, std::ostream* os) { *os << c.name; }

struct Browsed {
  std::int16_t result = -1;
  BrowserState state;
  int pages = 0;
  int exit_code = -1;
  std::size_t keys_left = 0;
};

Browsed Browse(const TempDir& dir, int count, BrowserState start, std::vector<ScriptedKey> script) {
  testing::WriteRecordHeads(dir, count);
  testing::Run run(dir, std::move(script));
  Browsed b;
  b.state = start;
  b.exit_code = run([&](platform::Pc& pc) {
    NameList list = testing::MakeList(pc, count);
    testing::ListKeeper keep(pc, list);
    b.result = BrowseList(pc, b.state, list);
  });
  b.pages = run.host.pages_drawn();
  b.keys_left = run.host.KeysLeft();
  return b;
}

class BrowseKeys : public ::testing::TestWithParam<BrowseCase> {};

TEST_P(BrowseKeys, MoveMarkerAndPage) {
  const BrowseCase& c = GetParam();
  TempDir dir;
  BrowserState start;
  start.Current = start.Previous = static_cast<std::int16_t>(c.current);
  start.PageTop = static_cast<std::int16_t>(c.page_top);
  const Browsed b = Browse(dir, c.count, start, c.keys);
  EXPECT_EQ(b.exit_code, 0);
  EXPECT_EQ(b.result, c.result);
  EXPECT_EQ(b.state.PageTop, c.page_top_after);
  EXPECT_EQ(b.state.Current, c.current_after);
  EXPECT_EQ(b.state.Previous, c.current_after);
  EXPECT_EQ(b.pages, c.pages_drawn);
  EXPECT_EQ(b.keys_left, 0u);
  const int bottom = std::min(c.page_top_after + 19, c.count);
  EXPECT_EQ(b.state.PageBottom, bottom);
}

std::vector<ScriptedKey> Keys(std::vector<ScriptedKey> k, ScriptedKey last = keys::Esc()) {
  k.push_back(last);
  return k;
}

const std::vector<BrowseCase>& BrowseCases() {
  static const std::vector<BrowseCase> cases = {
      {"one record: every move stays on record 1", 1, 1, 1,
       Keys({X(kUp), X(kDown), X(kPgUp), X(kPgDn), X(kHome), X(kEnd)}), 0, 1, 1, 1},
      {"20 records: End draws twice and stays on page 1", 20, 1, 1, Keys({X(kEnd)}), 0, 1, 20, 3},
      {"20 records: PgDn marks record 20 without a redraw", 20, 1, 1, Keys({X(kPgDn)}), 0, 1, 20, 1},
      {"21 records: PgDn from 5 shows record 21 alone", 21, 5, 1, Keys({X(kPgDn)}), 0, 21, 21, 2},
      {"21 records: Up from 21 shows page 1 on record 20", 21, 21, 21, Keys({X(kUp)}), 0, 1, 20, 2},
      {"40 records: End draws twice and ends on 21-40", 40, 1, 1, Keys({X(kEnd)}), 0, 21, 40, 3},
      {"40 records: PgUp from 25 shows page 1 on record 5", 40, 25, 21, Keys({X(kPgUp)}), 0, 1, 5, 2},
      {"PgUp on page 1 moves to record 1", 40, 7, 1, Keys({X(kPgUp)}), 0, 1, 1, 1},
      {"PgDn from 15 of 30 marks record 30", 30, 15, 1, Keys({X(kPgDn)}), 0, 21, 30, 2},
      {"PgDn on the last page marks the last record", 30, 22, 21, Keys({X(kPgDn)}), 0, 21, 30, 1},
      {"Home on record 1 draws nothing", 30, 1, 1, Keys({X(kHome)}), 0, 1, 1, 1},
      {"End on the last record draws nothing", 30, 30, 21, Keys({X(kEnd)}), 0, 21, 30, 1},
      {"Home from page 2", 45, 35, 21, Keys({X(kHome)}), 0, 1, 1, 2},
      {"End from page 1 of 45", 45, 1, 1, Keys({X(kEnd)}), 0, 41, 45, 2},
      {"Down on the last line shows the next page", 45, 20, 1, Keys({X(kDown)}), 0, 21, 21, 2},
      {"Up and Down within a page", 45, 10, 1, Keys({X(kDown), X(kDown), X(kUp)}), 0, 1, 11, 1},
      {"Up on record 1 and Down on the last stay", 3, 1, 1, Keys({X(kUp), X(kEnd), X(kDown)}), 0, 1, 3, 2},
      {"plain keys with the codes of extended ones are ignored", 30, 5, 1,
       Keys({keys::Plain(' '), keys::Plain('G'), keys::Plain('H'), keys::Plain('I'), keys::Plain('O'),
             keys::Plain('P'), keys::Plain('Q'), X(59), X(1), keys::Plain('a')}),
       0, 1, 5, 1},
      {"Enter returns the current record", 30, 5, 1, Keys({X(kDown)}, keys::Enter()), 6, 1, 6, 1},
      {"Enter with a 0 before it counts", 30, 5, 1, Keys({}, X(13)), 5, 1, 5, 1},
      {"Esc with a 0 before it counts", 30, 5, 1, Keys({}, X(27)), 0, 1, 5, 1},
      {"the last page of 32767 records", 32767, 1, 1, Keys({X(kEnd), X(kPgDn)}), 0, 32761, 32767, 2},
      {"End on a multiple of 20 near the top", 32760, 1, 1, Keys({X(kEnd), X(kUp)}), 0, 32741, 32759, 3},
      {"PgUp from the last page of 32767", 32767, 32767, 32761, Keys({X(kPgUp)}), 0, 32741, 32747, 2},
  };
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, BrowseKeys, ::testing::ValuesIn(BrowseCases()), testing_support::NameOfRow());

TEST(BrowseList, AnEmptyListReturnsAtOnce) {
  TempDir dir;
  testing::Run run(dir);
  BrowserState state;
  std::int16_t result = -1;
  EXPECT_EQ(run([&](platform::Pc& pc) {
    NameList list;
    result = BrowseList(pc, state, list);
  }), 0);
  EXPECT_EQ(result, 0);
}

TEST(BrowseList, ShowsTheListScreenAndThePage) {
  TempDir dir;
  testing::Run run(dir, {keys::Esc()});
  BrowserState state;
  EXPECT_EQ(run([&](platform::Pc& pc) {
    NameList list = testing::MakeList(pc, 3);
    testing::ListKeeper keep(pc, list);
    list.Head->Next->Level = 255;
    BrowseList(pc, state, list);
  }), 0);
  const std::uint8_t* cells = run.cells();
  std::string first = Line(1, 1);
  first[2] = first[46] = static_cast<char>(167);  // the marker
  EXPECT_EQ(CellText(cells, 4, 1, 50), first);
  EXPECT_EQ(CellText(cells, 4, 5, 40), "  1. CALLER 1" + std::string(22, ' ') + "1");  // level at 40
  EXPECT_EQ(CellText(cells, 5, 1, 50), Line(2, 255));
  EXPECT_EQ(CellText(cells, 6, 1, 50), Line(3, 3));
  EXPECT_EQ(CellText(cells, 7, 1, 50), std::string(50, ' '));
  for (int col = 5; col <= 40; ++col) EXPECT_EQ(run.Attr(col, 5), 0x0F) << col;
  EXPECT_EQ(run.Char(3, 4), 167);
  EXPECT_EQ(run.Char(47, 4), 167);
  EXPECT_EQ(run.Attr(3, 4), 0x0C);
  EXPECT_EQ(run.Attr(47, 4), 0x0C);
  EXPECT_EQ(CellText(cells, 2, 6, 16), "#  Username");
  EXPECT_EQ(CellText(cells, 25, 3, 26), " Varnek by Dravon [QZR] ");
  // Leaves light red on black, from the marker.
  EXPECT_EQ(run.pc.TextAttr(), 0x0C);
}

TEST(BrowseList, RecordNumbersFrom1000WidenTheirLine) {
  TempDir dir;
  testing::Run run(dir, {X(kEnd), keys::Esc()});
  BrowserState state;
  EXPECT_EQ(run([&](platform::Pc& pc) {
    NameList list = testing::MakeList(pc, 1002);
    testing::ListKeeper keep(pc, list);
    BrowseList(pc, state, list);
  }), 0);
  EXPECT_EQ(CellText(run.cells(), 4, 1, 50), Line(1001, 1001 % 256));
  EXPECT_EQ(CellText(run.cells(), 4, 5, 43), "1001. CALLER 1001" + std::string(19, ' ') + "233");  // level at 41
  EXPECT_EQ(run.Char(3, 5), 167);
  EXPECT_EQ(run.Char(47, 5), 167);
}

TEST(BrowseList, MovingBlanksTheMarkerOfThePreviousLine) {
  TempDir dir;
  testing::Run run(dir, {X(kDown), X(kDown), keys::Esc()});
  BrowserState state;
  EXPECT_EQ(run([&](platform::Pc& pc) {
    NameList list = testing::MakeList(pc, 5);
    testing::ListKeeper keep(pc, list);
    BrowseList(pc, state, list);
  }), 0);
  for (int row : {4, 5}) {
    EXPECT_EQ(run.Char(3, row), ' ') << row;
    EXPECT_EQ(run.Char(47, row), ' ') << row;
    EXPECT_EQ(run.Attr(3, row), 0x0F) << row;
  }
  EXPECT_EQ(run.Char(3, 6), 167);
}

TEST(BrowseList, ComesBackOnTheSamePageAndRecord) {
  TempDir dir;
  testing::WriteRecordHeads(dir, 45);
  testing::Run run(dir, {X(kPgDn), X(kDown), keys::Enter(), keys::Esc()});
  BrowserState state;
  std::int16_t first = -1, second = -1;
  EXPECT_EQ(run([&](platform::Pc& pc) {
    NameList list = testing::MakeList(pc, 45);
    testing::ListKeeper keep(pc, list);
    first = BrowseList(pc, state, list);
    pc.ClrScr();
    second = BrowseList(pc, state, list);
  }), 0);
  EXPECT_EQ(first, 22);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(state.PageTop, 21);
  EXPECT_EQ(state.Current, 22);
  EXPECT_EQ(CellText(run.cells(), 4, 5, 17), " 21. CALLER 2");
  EXPECT_EQ(run.Char(3, 5), 167);
  EXPECT_EQ(run.Char(3, 4), ' ');
}

// ---- Alt-D ----------------------------------------------------------------

struct DeleteKeyCase {
  int count;
  int current;
  int page_top;
  std::vector<int> left;
  int result;
  int current_after;
  int page_top_after;
  int pages_drawn;
};
void PrintTo(const DeleteKeyCase& c, std::ostream* os) { *os << "Alt-D on " << c.current << " of " << c.count; }

class BrowseDelete : public ::testing::TestWithParam<DeleteKeyCase> {};

TEST_P(BrowseDelete, DeletesTheCurrentRecord) {
  const DeleteKeyCase& c = GetParam();
  TempDir dir;
  testing::WriteRecords(dir, c.count);
  std::vector<ScriptedKey> script = {X(kAltD)};
  if (c.result == 0 && !c.left.empty()) script.push_back(keys::Esc());
  BrowserState start;
  start.Current = start.Previous = static_cast<std::int16_t>(c.current);
  start.PageTop = static_cast<std::int16_t>(c.page_top);
  testing::Run run(dir, script);
  Browsed b;
  b.state = start;
  NameList list;
  testing::ListKeeper keep(run.pc, list);
  EXPECT_EQ(run([&](platform::Pc& pc) {
    list = testing::MakeList(pc, c.count);
    b.result = BrowseList(pc, b.state, list);
  }), 0);
  b.pages = run.host.pages_drawn();
  EXPECT_EQ(b.result, c.result);
  EXPECT_EQ(b.state.Current, c.current_after);
  EXPECT_EQ(b.pages, c.pages_drawn);
  EXPECT_EQ(testing::ListNames(list), testing::Names(c.left));
  if (c.left.empty()) {
    EXPECT_EQ(testing::FileBytes(dir / "RECORDS.DAT"), "") << "an empty RECORDS.DAT is left";
  } else {
    EXPECT_EQ(b.state.PageTop, c.page_top_after);
    EXPECT_EQ(testing::RecordsInFile(dir / "RECORDS.DAT"), c.left);
  }
  EXPECT_EQ(run.host.KeysLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, BrowseDelete,
                         ::testing::Values(DeleteKeyCase{3, 2, 1, {1, 3}, 0, 2, 1, 2},
                                           DeleteKeyCase{3, 3, 1, {1, 2}, 0, 2, 1, 2},
                                           DeleteKeyCase{21, 21, 21, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                                      11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
                                                         0, 20, 1, 2},
                                           // The only record: the browser ends at once, list area blank.
                                           DeleteKeyCase{1, 1, 1, {}, 0, 0, 0, 3}),
                         testing_support::NameOfRow());

// ---- The marker -----------------------------------------------------------

// Notes the marker glyph on row 4 at every delay the program asks for.
class MarkerWatcher : public platform::ScriptedHost {
 public:
  using ScriptedHost::ScriptedHost;
  void Present(const platform::ScreenView& screen) override {
    left_ = screen.cells[(3 * 80 + 2) * 2];
    right_ = screen.cells[(3 * 80 + 46) * 2];
    attr_ = screen.cells[(3 * 80 + 2) * 2 + 1];
    ScriptedHost::Present(screen);
  }
  void Sleep(std::uint32_t ms, platform::Keyboard& keyboard) override {
    EXPECT_EQ(left_, right_);
    EXPECT_EQ(attr_, 0x0C);
    frames.push_back(left_);
    ScriptedHost::Sleep(ms, keyboard);
  }
  std::vector<int> frames;

 private:
  int left_ = 0, right_ = 0, attr_ = 0;
};

struct MarkerCase {
  std::string name;
  std::vector<ScriptedKey> keys;
  std::vector<int> frames;
};
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class Marker : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(Marker, PulsesEveryEightyMilliseconds) {
  const MarkerCase& c = GetParam();
  TempDir dir;
  MarkerWatcher host(c.keys);
  platform::RunOptions options;
  options.directory = dir.path().string();
  platform::Pc pc(host, options);
  BrowserState state;
  EXPECT_EQ(pc.Run([&](platform::Pc& p) {
    NameList list = testing::MakeList(p, 3);
    testing::ListKeeper keep(p, list);
    BrowseList(p, state, list);
  }), 0);
  EXPECT_EQ(host.frames, c.frames);
  EXPECT_EQ(host.sleeps(), std::vector<std::uint32_t>(c.frames.size(), 80));
  EXPECT_EQ(host.ElapsedMs(), 80 * c.frames.size());
}

INSTANTIATE_TEST_SUITE_P(
    Timing, Marker,
    ::testing::Values(
        MarkerCase{"a key already waiting still gets one frame", {keys::Esc()}, {167}},
        MarkerCase{"a key at 250 ms", {keys::Plain(27, 250)}, {167, 168, 169, 170}},
        MarkerCase{"the eight frames repeat", {keys::Plain(27, 700)}, {167, 168, 169, 170, 170, 169, 168, 167, 167}},
        MarkerCase{"an ignored key restarts the animation",
                   {keys::Plain('G', 100), keys::Plain(27, 580)},
                   {167, 168, 167, 168, 169, 170, 170, 169}}),
    testing_support::NameOfRow());


// ---- A held key -----------------------------------------------------------

// Notes, at every moment the screen is shown, which record the marker is on.
class MarkedRecordWatcher : public platform::ScriptedHost {
 public:
  using ScriptedHost::ScriptedHost;
  void Present(const platform::ScreenView& screen) override {
    for (int row = 4; row <= 23; ++row) {
      const std::uint8_t* line = screen.cells + (row - 1) * 80 * 2;
      if (line[2 * 2] < 167 || line[2 * 2] > 170) continue;
      std::string number;
      for (int col = 0; col < 9 && line[col * 2] != '.'; ++col)
        if (line[col * 2] != ' ' && line[col * 2] < 128) number += static_cast<char>(line[col * 2]);
      marked.push_back({ElapsedMs(), std::stoi(number)});
    }
    ScriptedHost::Present(screen);
  }
  struct Mark {
    std::uint64_t ms;
    int record;
  };
  std::vector<Mark> marked;
};

// Down held for 2 s on a list of 32767 records, repeating every 33 ms: the
// keys beyond the 15-key buffer are lost (with a beep), so the marker stops
// within 15 frames of the release instead of running on for seconds.
TEST(BrowseList, AHeldKeyStopsWithinABufferOfTheRelease) {
  TempDir dir;
  std::vector<ScriptedKey> script;
  constexpr std::uint32_t kLastKeyMs = 1980;
  for (std::uint32_t at = 0; at <= kLastKeyMs; at += 33) script.push_back(keys::Extended(kDown, at));
  script.push_back(keys::Esc());  // once every Down has been read
  MarkedRecordWatcher host(script);
  platform::RunOptions options;
  options.directory = dir.path().string();
  platform::Pc pc(host, options);
  BrowserState state;
  EXPECT_EQ(pc.Run([&](platform::Pc& p) {
    NameList list = testing::MakeList(p, 32767);
    testing::ListKeeper keep(p, list);
    BrowseList(p, state, list);
  }), 0);
  ASSERT_FALSE(host.marked.empty());
  int at_release = 1;
  for (const auto& m : host.marked)
    if (m.ms <= kLastKeyMs) at_release = m.record;
  const int last = host.marked.back().record;
  std::uint64_t stopped_ms = 0;
  for (auto it = host.marked.rbegin(); it != host.marked.rend() && it->record == last; ++it) stopped_ms = it->ms;
  EXPECT_EQ(last, state.Current);
  EXPECT_LE(last - at_release, platform::Keyboard::kCapacity) << "from " << at_release << " to " << last;
  EXPECT_LE(stopped_ms - kLastKeyMs, 1500u) << "the marker reached " << last << " at " << stopped_ms << " ms";
  EXPECT_GT(host.beeps(), 0) << "the repeats that found the buffer full were lost";
}

}  // namespace
}  // namespace varnek
