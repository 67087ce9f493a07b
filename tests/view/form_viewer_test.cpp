// The form viewer: templates with the caller's answers in place of their
// marks, and the closing key wait on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/testing.h"
#include "screen/fonts.h"
#include "view/form_viewer.h"
#include "view/view_fixture.h"

namespace {

using namespace testing_support;
using namespace view_testing;
namespace keys = platform::keys;
using platform::ScriptedKey;

constexpr std::uint8_t kDash = 196;

struct Shown {
  std::vector<std::uint8_t> form;   // the screen as PressAnyKey left it
  std::vector<std::uint8_t> after;  // the screen after ShowForm
  bool standard_font_while_shown = false;
  bool custom_font_after = false;
  std::uint16_t cursor_after = 0;
  int font_loads = 0;
  int exit_code = -1;
  std::size_t keys_left = 0;
};

// Shows form 1 of a caller with `answers`, its template `bytes`, in the
// colours the record screen leaves (light blue on black); a key is waiting
// once the form is drawn.
Shown Show(const std::string& bytes, const std::vector<std::string>& answers, std::uint8_t form = 1,
           std::uint8_t form_count = 3, bool write_template = true) {
  TempDir dir;
  dir.MakeDir("FORMS");
  if (write_template) dir.Write("FORMS/ONE.TPL", bytes);
  demo::Caller c = MakeCaller("JOHN SMITH");
  c.answers[0] = answers;
  c.answers[1] = answers;
  Shown s;
  RunResult run = RunIn(dir, {.keys = {keys::Plain('x')}}, [&](platform::Pc& pc) {
    ViewProgram vp(pc);
    varnek::FormSetConfig forms;
    forms.FormCount = form_count;
    for (auto& entry : forms.Forms) entry.TemplatePath = "forms\\one.tpl";
    if (form_count < 3) forms.Forms[form_count].TemplatePath = "NEVER\\READ.TPL";
    platform::SetInterruptTrace(pc, [&](std::uint8_t number, const platform::Registers& in) {
      // Each font load starts by selecting display page 0; the second one
      // brings the custom font back, with the form still on screen.
      if (number != 0x10 || in.ax != 0x0500) return;
      if (++s.font_loads == 2) {
        s.form = Snapshot(pc);
        s.standard_font_while_shown = pc.LoadedFont() == varnek::StandardFont();
      }
    });
    pc.TextColor(9);
    pc.TextBackground(0);
    varnek::ShowForm(vp.program.pc, vp.program.dos, form, forms, FormFrom(demo::FormRecordBytes(c)));
    s.after = Snapshot(pc);
    s.custom_font_after = pc.LoadedFont() == varnek::CustomFont();
    s.cursor_after = pc.CursorShape();
  });
  s.exit_code = run.exit_code;
  s.keys_left = run.keys_left;
  return s;
}

std::string RowOf(const std::vector<std::uint8_t>& cells, int row) { return platform::ScreenRow(cells.data(), row); }

struct TemplateCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> answers;
  std::vector<std::pair<int, std::string>> rows;  // (row, text) checks
  std::vector<std::tuple<int, int, int>> attrs;   // (column, row, attribute) checks
};
void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Letters(int n) {
  std::vector<std::string> a;
  for (int i = 0; i < n; ++i) a.push_back(std::string(1, static_cast<char>(i < 26 ? 'A' + i : 'a' + i - 26)));
  return a;
}
std::string Repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
std::string Lines(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += "line " + std::to_string(i) + "\r\n";
  return out;
}

class Template : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(Template, ShowsTheAnswersInPlaceOfTheMarks) {
  const TemplateCase& c = GetParam();
  Shown s = Show(c.bytes, c.answers);
  ASSERT_EQ(s.exit_code, 0);
  ASSERT_EQ(s.font_loads, 2);
  for (const auto& [row, text] : c.rows) EXPECT_EQ(RowOf(s.form, row), text) << "row " << row;
  for (const auto& [col, row, attr] : c.attrs)
    EXPECT_EQ(AttrAt(s.form, col, row), attr) << "column " << col << " row " << row;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Template,
    ::testing::Values(
        TemplateCase{"FewerMarksThanAnswers", "Name: *\r\nCity: *\r\n", {"JOHN", "CODY", "never shown"},
                     {{1, "Name: JOHN"}, {2, "City: CODY"}, {3, ""}},
                     {{1, 1, 0x09}, {7, 1, 0x09}}},
        TemplateCase{"MarksAfterThe30thVanish", Repeated("*.", 32), Letters(30),
                     {{1, "A.B.C.D.E.F.G.H.I.J.K.L.M.N.O.P.Q.R.S.T.U.V.W.X.Y.Z.a.b.c.d..."}}, {}},
        TemplateCase{"EmptyAnswersCloseUp", "[*][*][*]", {"x", "", "z"}, {{1, "[x][][z]"}}, {}},
        TemplateCase{"CtrlZEndsTheTemplate", "before *\r\nmore\x1a after *\r\nnever", {"one", "two"},
                     {{1, "before one"}, {2, "more"}, {3, ""}}, {}},
        TemplateCase{"NoMarksShowsTheTemplateAsItIs", "plain text\r\n\tindented", {"unused"},
                     {{1, "plain text"}, {2, "        indented"}}, {}},
        TemplateCase{"AnswersWrapAtColumn80", std::string(75, '.') + "*|", {"0123456789"},
                     {{1, std::string(75, '.') + "01234"}, {2, "56789|"}}, {}},
        TemplateCase{"AnsiColoursAndTheAnswerInTheCurrentColour", "\x1b[1;31mRED\x1b[0;44;33m *\x1b[0m!", {"ans"},
                     {{1, "RED ans!"}},
                     {{1, 1, 0x0C}, {3, 1, 0x0C}, {4, 1, 0x16}, {5, 1, 0x09}, {7, 1, 0x09}, {8, 1, 0x07}}},
        TemplateCase{"AnsiCursorPositionPlacesTheAnswer", "\x1b[2J\x1b[5;10H*\x1b[1;1Htop", {"here"},
                     {{1, "top"}, {5, "         here"}}, {}},
        TemplateCase{"ATabAtColumn80WithLineWrapOffEnds", "\x1b[?7l\x1b[1;78Habc\t|\r\n*", {"next"},
                     {{1, std::string(77, ' ') + "ab|"}, {2, "next"}}, {}},
        TemplateCase{"ALongFormScrolls", Lines(30), {},
                     {{1, "line 7"}, {24, "line 30"}, {25, std::string(26, ' ') + "Press Any Key To Continue..."}},
                     {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ShowForm, SwapsToTheStandardFontAndBackWithTheCursorHiddenAndTheScreenCleared) {
  Shown s = Show("Name: *\r\n", {"JOHN"});
  ASSERT_EQ(s.exit_code, 0);
  EXPECT_TRUE(s.standard_font_while_shown);
  EXPECT_TRUE(s.custom_font_after);
  EXPECT_EQ(s.cursor_after, 0x1900);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowOf(s.after, row), "") << row;
  EXPECT_EQ(RowOf(s.form, 25), std::string(26, ' ') + "Press Any Key To Continue...");
  EXPECT_EQ(AttrAt(s.form, 27, 25), 0x0F);
  EXPECT_EQ(s.keys_left, 0u);  // the waiting key was taken
}

TEST(ShowForm, AFormTheConfigurationDoesNotNameShowsALineAndReadsNoPath) {
  Shown s = Show("", {"JOHN"}, 2, 1, false);
  ASSERT_EQ(s.exit_code, 0);
  EXPECT_EQ(RowOf(s.form, 1), "Maravind number 2 not configured!");
  EXPECT_EQ(RowOf(s.form, 25), std::string(26, ' ') + "Press Any Key To Continue...");
  EXPECT_TRUE(s.custom_font_after);
}

TEST(ShowForm, ATemplateRemovedSinceStartUpStopsTheProgram) {
  Shown s = Show("", {"JOHN"}, 1, 3, false);
  EXPECT_EQ(s.exit_code, 2);
}

// A plain form looks the same, cell by cell, whichever form came before it:
// here an ANSI form that ends with its colours reset, line wrap off and a
// sequence cut off.
TEST(ShowForm, AFormLooksTheSameWhicheverFormCameBefore) {
  TempDir dir;
  dir.Write("PLAIN.TPL", "Name: *\r\n\tCity: *\r\n");
  dir.Write("ANSI.TPL", "\x1b[1;33;41mBRIGHT *\x1b[0m\x1b[?7l\x1b[1;7");
  demo::Caller c = MakeCaller("JOHN SMITH");
  c.answers[0] = {"JOHN", "CODY"};
  c.answers[1] = {"JOHN"};
  std::vector<std::vector<std::uint8_t>> shown;
  RunResult run = RunIn(dir, {.keys = {keys::Plain('x'), keys::Plain('x'), keys::Plain('x')}}, [&](platform::Pc& pc) {
    ViewProgram vp(pc);
    varnek::FormSetConfig forms;
    forms.FormCount = 2;
    forms.Forms[0].TemplatePath = "PLAIN.TPL";
    forms.Forms[1].TemplatePath = "ANSI.TPL";
    int loads = 0;
    platform::SetInterruptTrace(pc, [&](std::uint8_t number, const platform::Registers& in) {
      if (number == 0x10 && in.ax == 0x0500 && ++loads % 2 == 0) shown.push_back(Snapshot(pc));
    });
    const varnek::FormRecord record = FormFrom(demo::FormRecordBytes(c));
    for (std::uint8_t form : {1, 2, 1}) {
      pc.TextColor(9);
      pc.TextBackground(0);
      varnek::ShowForm(vp.program.pc, vp.program.dos, form, forms, record);
    }
  });
  ASSERT_EQ(run.exit_code, 0);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(RowOf(shown[0], 1), "Name: JOHN");
  EXPECT_EQ(AttrAt(shown[0], 1, 1), 0x09);  // the cleared screen's colours
  EXPECT_EQ(platform::ScreenText(shown[2].data()), platform::ScreenText(shown[0].data()));
  EXPECT_EQ(platform::AttributeText(shown[2].data()), platform::AttributeText(shown[0].data()));
}

// ---- PressAnyKey on the virtual clock ---------------------------------------
// Phase 1 checks for a key at 0, 20, ... 500 ms and ends at 520; phase 2
// checks at 520, 531, ... 817 and ends at 828; phase 3 checks at 828, 848,
// ... 1308 and ends at 1328, where the cycle's end takes a waiting key.

struct WaitCase {
  const char* name;
  ScriptedKey key;
  std::uint64_t returns_at;
  std::vector<std::uint8_t> left;  // codes still in the keyboard buffer afterwards
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

struct Waited {
  RunResult run;
  std::vector<std::uint8_t> left;
  std::vector<std::uint8_t> cells;
};

Waited Wait(ScriptedKey key, const std::function<void(platform::Pc&)>& before = nullptr) {
  TempDir dir;
  Waited w;
  w.run = RunIn(dir, {.keys = {key}}, [&](platform::Pc& pc) {
    pc.TextColor(9);
    pc.TextBackground(0);
    pc.ClrScr();
    if (before) before(pc);
    varnek::PressAnyKey(pc);
    w.cells = Snapshot(pc);
    while (pc.KeyPressed()) w.left.push_back(pc.ReadKey());
  });
  return w;
}

class PressAnyKeyTiming : public ::testing::TestWithParam<WaitCase> {};

TEST_P(PressAnyKeyTiming, EndsInAStepAndKeepsOrDropsTheKey) {
  const WaitCase& c = GetParam();
  Waited w = Wait(c.key);
  ASSERT_EQ(w.run.exit_code, 0);
  EXPECT_EQ(w.run.elapsed_ms, c.returns_at);
  EXPECT_EQ(w.left, c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PressAnyKeyTiming,
    ::testing::Values(
        WaitCase{"WaitingOnEntrySkipsTheAnimationAndIsDropped", keys::Plain('x'), 0, {}},
        WaitCase{"DuringPhase1StaysInTheBuffer", keys::Plain('x', 105), 120, {'x'}},
        WaitCase{"InTheLastStepOfPhase1IsDropped", keys::Plain('x', 510), 520, {}},
        WaitCase{"DuringPhase2StaysInTheBuffer", keys::Plain('x', 560), 564, {'x'}},
        WaitCase{"InTheLastPassOfPhase2IsDropped", keys::Plain('x', 820), 828, {}},
        WaitCase{"DuringPhase3StaysInTheBuffer", keys::Plain('x', 900), 908, {'x'}},
        WaitCase{"InTheLastStepOfPhase3IsDropped", keys::Plain('x', 1320), 1328, {}},
        WaitCase{"InTheSecondCycleStaysInTheBuffer", keys::Plain(27, 1400), 1408, {27}},
        WaitCase{"AnExtendedKeyAtTheCycleEndIsDroppedWhole", keys::Extended(59, 1320), 1328, {}},
        WaitCase{"AnExtendedKeyDuringADashStepStaysWhole", keys::Extended(59, 105), 120, {0, 59}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PressAnyKey, AFullCycleWaitsItsStepsAndNeverWritesColumn80) {
  Waited w = Wait(keys::Plain('x', 1320), [](platform::Pc& pc) {
    pc.Write("top line");
    pc.VideoMemory()[(24 * 80 + 79) * 2] = 'Z';
  });
  std::vector<std::uint32_t> expected(26, 20);
  expected.insert(expected.end(), 28, 11);
  expected.insert(expected.end(), 25, 20);
  EXPECT_EQ(w.run.sleeps, expected);
  EXPECT_EQ(platform::ScreenRow(w.cells.data(), 1), "top line");  // nothing scrolled
  EXPECT_EQ(platform::ScreenRow(w.cells.data(), 25), std::string(26, ' ') + "Press Any Key To Continue..." +
                                                         std::string(25, ' ') + "Z");
  for (int col = 27; col <= 54; ++col) EXPECT_EQ(AttrAt(w.cells, col, 25), 0x0F) << col;
}

TEST(PressAnyKey, TheDashShowsInTheMessagesBlanksOnly) {
  // Pass 6 has drawn the dash at position 6, the first blank (column 32).
  Waited w = Wait(keys::Plain('x', 580));
  EXPECT_EQ(w.run.elapsed_ms, 586u);
  EXPECT_EQ(CharAt(w.cells, 32, 25), kDash);
  EXPECT_EQ(AttrAt(w.cells, 32, 25), 0x09);
  EXPECT_EQ(CharAt(w.cells, 31, 25), 's');
  EXPECT_EQ(AttrAt(w.cells, 31, 25), 0x0F);
  // Pass 5 went behind the "s": no dash anywhere else.
  Waited earlier = Wait(keys::Plain('x', 570));
  EXPECT_EQ(earlier.run.elapsed_ms, 575u);
  EXPECT_EQ(platform::ScreenRow(earlier.cells.data(), 25), std::string(26, ' ') + "Press Any Key To Continue...");
}

TEST(PressAnyKey, ThePhase1DashIsBlankedBehindItself) {
  Waited w = Wait(keys::Plain('x', 105));
  for (int col = 1; col <= 26; ++col) EXPECT_EQ(CharAt(w.cells, col, 25), ' ') << col;
  EXPECT_EQ(AttrAt(w.cells, 6, 25), 0x09);
}

}  // namespace
