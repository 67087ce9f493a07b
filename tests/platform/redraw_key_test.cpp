// Ctrl-L anywhere in the program, on the scripted console: the host is asked
// to redraw, and the program gets no key of it, so that the run goes exactly
// as the same run without the Ctrl-L. Each run is cut short by Ctrl-Break
// where the Ctrl-L came, leaving its screen as it was there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_board.h"
#include "support/program_run.h"

namespace {

namespace keys = platform::keys;
using platform::ScriptedKey;
using testing_support::RunIn;
using testing_support::RunResult;
using testing_support::TempDir;

constexpr std::uint8_t kDownScan = 80, kF1Scan = 59;

struct RedrawCase {
  const char* name;
  bool with_cnf;                  // false: the first-run questions come first
  std::vector<ScriptedKey> before;  // the keys before the Ctrl-L
  std::vector<ScriptedKey> after;   // and after it, before the Ctrl-Break
  const char* shows;                // on the screen the Ctrl-Break left
};
void PrintTo(const RedrawCase& c, std::ostream* os) { *os << c.name; }

RunResult RunWith(const RedrawCase& c, bool ctrl_l) {
  TempDir dir;
  demo::MakeDemoBoard(dir.path(), c.with_cnf);
  std::vector<ScriptedKey> script = c.before;
  if (ctrl_l) script.push_back(keys::CtrlL());
  script.insert(script.end(), c.after.begin(), c.after.end());
  script.push_back(keys::Break());
  return RunIn(dir, {.keys = script});
}

std::vector<ScriptedKey> Join(std::vector<ScriptedKey> a, const std::vector<ScriptedKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class CtrlL : public ::testing::TestWithParam<RedrawCase> {};

TEST_P(CtrlL, IsARedrawForTheHostAndNoKeyOfTheProgram) {
  const RedrawCase& c = GetParam();
  const RunResult plain = RunWith(c, false);
  const RunResult redrawn = RunWith(c, true);
  ASSERT_EQ(plain.exit_code, 255) << "the run is cut short by the Ctrl-Break";
  ASSERT_NE(plain.screen.find(c.shows), std::string::npos) << plain.screen;
  EXPECT_EQ(plain.redraws, 0);
  EXPECT_EQ(redrawn.redraws, 1);
  EXPECT_EQ(redrawn.exit_code, plain.exit_code);
  EXPECT_EQ(redrawn.screen, plain.screen);
  EXPECT_EQ(redrawn.elapsed_ms, plain.elapsed_ms);
  EXPECT_EQ(redrawn.keys_left, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Places, CtrlL,
    ::testing::Values(
        RedrawCase{"TheList", true, {keys::Extended(kDownScan)}, {keys::Extended(kDownScan)}, "Username"},
        RedrawCase{"TheRecordView", true, {keys::Enter()}, {}, "F1-F3 = View Maravinds"},
        RedrawCase{"AFormsKeyWait", true, {keys::Enter(), keys::Extended(kF1Scan)}, {}, "Press Any Key"},
        RedrawCase{"ALineEntry", true, Join({keys::Enter(), keys::Plain('c')}, keys::Text("NEW")),
                   Join(keys::Text("TOWN"), {keys::Enter()}), "City: BOSTON, MANEWTOWN "},
        RedrawCase{"TheFirstRunQuestions", false, keys::Text("PCB"), keys::Text("\\PCBOARD.DAT"),
                   "> PCB\\PCBOARD.DAT"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
