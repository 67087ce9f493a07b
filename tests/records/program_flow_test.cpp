// The whole program around the list: the font loads and cursor calls at each
// moment, leaving with Esc, deleting with Alt-D, a torn RECORDS.DAT.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo_board.h"
#include "main_loop/main_loop.h"
#include "platform/runtime/testing.h"
#include "records/form_record.h"
#include "screen/fonts.h"
#include "support/program_run.h"

namespace varnek {
namespace {

namespace keys = platform::keys;
using testing_support::RunIn;
using testing_support::RunResult;
using testing_support::TempDir;

constexpr std::uint8_t kDown = 80, kAltD = 32;

struct VideoCall {
  std::uint16_t ax, bx, cx, dx;
  friend bool operator==(const VideoCall&, const VideoCall&) = default;
};
void PrintTo(const VideoCall& c, std::ostream* os) {
  *os << std::hex << "AX=" << c.ax << " BX=" << c.bx << " CX=" << c.cx << " DX=" << c.dx;
}

const VideoCall kPage{0x0500, 0, 0, 0}, kMode{0x0003, 0, 0, 0}, kFont{0x1110, 0x1000, 0x0100, 0},
    kHide{0x0100, 0, 0x1900, 0}, kShow{0x0100, 0, 0x0706, 0};

TEST(Program, FontLoadsAndCursorCallsAtEachMoment) {
  TempDir dir;
  demo::MakeDemoBoard(dir.path());
  std::vector<VideoCall> calls;
  std::vector<bool> custom_loaded;  // at each cursor call, whether the custom font is loaded
  platform::Pc* machine = nullptr;
  RunResult run = RunIn(dir, {.keys = {keys::Esc()}, .before = [&](platform::Pc& pc) {
                              machine = &pc;
                              platform::SetInterruptTrace(pc, [&](std::uint8_t number, const platform::Registers& r) {
                                if (number != 0x10) return;
                                calls.push_back({r.ax, r.bx, r.cx, r.dx});
                                if (r.ah() == 0x01) custom_loaded.push_back(machine->LoadedFont() == CustomFont());
                              });
                            }});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(calls, (std::vector<VideoCall>{kPage, kMode, kFont, kHide,    // before the list is loaded
                                           kPage, kMode, kFont, kHide,    // after it
                                           kShow, kPage, kMode, kFont}));  // shutdown
  // The two loads before the list are of the custom font.
  EXPECT_EQ(custom_loaded, (std::vector<bool>{true, true, true}));
  std::string blank;
  for (int r = 0; r < 25; ++r) blank += std::string(80, ' ') + "\n";
  EXPECT_EQ(run.screen, blank);
  EXPECT_EQ(run.keys_left, 0u);
}

TEST(Program, EndsWithTheStandardFontAndTheCursorShown) {
  TempDir dir;
  demo::MakeDemoBoard(dir.path());
  platform::ScriptedHost host({keys::Enter(), keys::Esc(), keys::Esc()});
  platform::RunOptions options;
  options.directory = dir.path();
  options.environment = std::map<std::string, std::string>{};
  platform::Pc pc(host, options);
  EXPECT_EQ(pc.Run([](platform::Pc& p) { RunVarnek(p); }), 0);
  EXPECT_EQ(pc.LoadedFont(), StandardFont());
  EXPECT_TRUE(pc.View().cursor_visible);
  EXPECT_EQ(pc.TextAttr(), 0x07);
  EXPECT_EQ(host.KeysLeft(), 0u);  // Enter opened the record, Esc came back to the list, Esc left it
}

TEST(Program, AltDDeletesExactlyTheCurrentRecord) {
  TempDir dir;
  demo::MakeDemoBoard(dir.path());
  const std::string before = dir.Read("RECORDS.DAT");
  RunResult run = RunIn(dir, {.keys = {keys::Extended(kDown), keys::Extended(kAltD), keys::Esc()}});
  EXPECT_EQ(run.exit_code, 0);
  const std::string after = dir.Read("RECORDS.DAT");
  EXPECT_EQ(after, before.substr(0, kFormRecordSize) + before.substr(2 * kFormRecordSize));
  EXPECT_FALSE(dir.Exists("$$TMP$$.VK"));
}

// The empty file stays: another program may be about to append to it, and
// the next start says "No records found!" for it.
TEST(Program, DeletingTheOnlyRecordEndsTheProgramAndLeavesAnEmptyRecordsDat) {
  TempDir dir;
  demo::MakeDemoBoard(dir.path());
  dir.Write("RECORDS.DAT", dir.Read("RECORDS.DAT").substr(0, kFormRecordSize));
  RunResult run = RunIn(dir, {.keys = {keys::Extended(kAltD)}});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(dir.Read("RECORDS.DAT"), "");
  EXPECT_EQ(RunIn(dir, {}).Row(1), "No records found!");
  EXPECT_FALSE(dir.Exists("$$TMP$$.VK"));
  EXPECT_EQ(run.keys_left, 0u);
}

TEST(Program, ATornRecordsDatStopsWithRunTimeError100) {
  TempDir dir;
  demo::MakeDemoBoard(dir.path());
  dir.Write("RECORDS.DAT", dir.Read("RECORDS.DAT").substr(0, 3 * kFormRecordSize + 1000));
  RunResult run = RunIn(dir, {});
  EXPECT_EQ(run.exit_code, 100);
  EXPECT_TRUE(std::regex_search(run.Row(12), std::regex("Loading 133Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.")))
      << run.Row(12);
}

}  // namespace
}  // namespace varnek
