// The window host under SDL's offscreen video driver: keys pushed as SDL
// events, the program's reaction, and the pixels the window shows.
#include "platform/window/window_host.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo_board.h"
#include "main_loop/main_loop.h"
#include "platform/console/keys.h"
#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"
#include "platform/window/sdl_keys.h"
#include "screen/fonts.h"
#include "support/custom_glyphs.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// ---- The key table -----------------------------------------------------------

// What a key pressed in the window gives the PC: the same as the terminal's
// bytes for it; no value where the key types text.
TEST(WindowKeys, KeysGiveThePcCodesOfTheTerminal) {
  const struct {
    SDL_Scancode scancode;
    SDL_Keycode key;
    std::uint16_t mod;
    std::vector<DecodedKey> expected;  // empty: typed as text
    const char* what;
  } cases[] = {
      {SDL_SCANCODE_UP, SDLK_UP, 0, {{DecodedKey::Kind::Key, {0, 72}}}, "Up"},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, 0, {{DecodedKey::Kind::Key, {0, 80}}}, "Down"},
      {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, {{DecodedKey::Kind::Key, {0, 73}}}, "PgUp"},
      {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, {{DecodedKey::Kind::Key, {0, 81}}}, "PgDn"},
      {SDL_SCANCODE_HOME, SDLK_HOME, 0, {{DecodedKey::Kind::Key, {0, 71}}}, "Home"},
      {SDL_SCANCODE_END, SDLK_END, 0, {{DecodedKey::Kind::Key, {0, 79}}}, "End"},
      {SDL_SCANCODE_F1, SDLK_F1, 0, {{DecodedKey::Kind::Key, {0, 59}}}, "F1"},
      {SDL_SCANCODE_F2, SDLK_F2, 0, {{DecodedKey::Kind::Key, {0, 60}}}, "F2"},
      {SDL_SCANCODE_F3, SDLK_F3, 0, {{DecodedKey::Kind::Key, {0, 61}}}, "F3"},
      {SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, {{DecodedKey::Kind::Key, {0, 84}}}, "Shift-F1"},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LCTRL, {{DecodedKey::Kind::Key, {0, 116}}}, "Ctrl-Right"},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, {{DecodedKey::Kind::Key, {13, 0x1C}}}, "Enter"},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, {{DecodedKey::Kind::Key, {13, 0x1C}}}, "keypad Enter"},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, {{DecodedKey::Kind::Key, {27, 0x01}}}, "Esc"},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, {{DecodedKey::Kind::Key, {8, 0x0E}}}, "Backspace"},
      {SDL_SCANCODE_D, SDLK_d, KMOD_LALT, {{DecodedKey::Kind::Key, {0, 0x20}}}, "Alt-D"},
      {SDL_SCANCODE_D, SDLK_d, KMOD_RALT | KMOD_LSHIFT, {{DecodedKey::Kind::Key, {0, 0x20}}}, "Alt-Shift-D"},
      {SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, {{DecodedKey::Kind::Break, {}}}, "Ctrl-C: Ctrl-Break"},
      {SDL_SCANCODE_L, SDLK_l, KMOD_LCTRL, {{DecodedKey::Kind::Redraw, {}}}, "Ctrl-L: a redraw"},
      {SDL_SCANCODE_KP_8, SDLK_KP_8, 0, {{DecodedKey::Kind::Key, {0, 72}}}, "keypad 8 without Num Lock"},
      {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, {}, "keypad 8 with Num Lock: the digit, as text"},
      {SDL_SCANCODE_D, SDLK_d, 0, {}, "d: text"},
      {SDL_SCANCODE_D, SDLK_d, KMOD_LSHIFT, {}, "D: text"},
      {SDL_SCANCODE_Q, SDLK_q, KMOD_MODE, {}, "AltGr-Q: text (@ on some keyboards)"},
  };
  for (const auto& c : cases) {
    auto bytes = window::TerminalBytes(c.scancode, c.key, c.mod);
    if (c.expected.empty()) {
      EXPECT_FALSE(bytes.has_value()) << c.what;
      continue;
    }
    ASSERT_TRUE(bytes.has_value()) << c.what;
    EXPECT_EQ(DecodeKeys(*bytes), c.expected) << c.what;
  }
}

// ---- The window ----------------------------------------------------------------

constexpr std::uint32_t kLightRed = 0xFF5555;

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("varnek-window-") + info->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A step of the run: at the first wait of the program where `ready`
  // holds, `act` runs (it looks at the window and sends keys).
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };

  // Runs the program in the window on the demo board, going through the
  // steps; returns its exit code.
  int Run(bool with_cnf, std::vector<Step> steps) {
    demo::MakeDemoBoard(dir_, with_cnf);
    host_ = WindowHost::Open();
    RunOptions options;
    options.directory = dir_.string();
    options.environment = std::map<std::string, std::string>{};
    Pc pc(*host_, options);
    pc_ = &pc;
    std::size_t next = 0;
    const std::uint64_t give_up = SDL_GetTicks64() + 30000;
    host_->SetWaitHook([&] {
      if (next < steps.size() && steps[next].ready()) steps[next++].act();
      if (SDL_GetTicks64() > give_up) PushClose();  // a run that is stuck ends as if the window were closed
    });
    int code = pc.Run([](Pc& p) { varnek::RunVarnek(p); });
    EXPECT_EQ(next, steps.size()) << "steps taken";
    pc_ = nullptr;
    host_.reset();
    return code;
  }

  static void PushKey(SDL_Scancode scancode, SDL_Keycode key, std::uint16_t mod = 0, const char* text = nullptr) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    if (text) PushText(text);
  }
  static void PushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    SDL_PushEvent(&e);
  }
  static void PushClose() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
  }

  std::uint8_t Glyph(int column, int row) const { return pc_->View().cells[((row - 1) * kColumns + column - 1) * 2]; }
  std::string Row(int row) const { return ScreenRow(pc_->View().cells, row); }

  // The window shows the VGA picture of the PC's screen, each pixel scaled
  // by the host's whole number.
  void ExpectWindowShowsTheScreen() {
    int width = 0, height = 0;
    vga::Picture shown = host_->ReadWindow(width, height);
    const int s = host_->Scale();
    ASSERT_EQ(width, vga::kWidth * s);
    ASSERT_EQ(height, vga::kHeight * s);
    vga::Picture expected;
    vga::Render(pc_->View(), host_->ShownPhase(), expected);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* got = shown.data() + (static_cast<std::size_t>(y) * width + x) * 3;
        std::uint32_t colour = (std::uint32_t{got[0]} << 16) | (std::uint32_t{got[1]} << 8) | got[2];
        if (colour != vga::PixelAt(expected, x / s, y / s) && wrong++ == 0)
          ADD_FAILURE() << "first differing pixel at " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0);
  }

  // The cell shows `rows` in `colour` on black, dot for dot.
  void ExpectCellShows(int column, int row, const std::array<std::uint8_t, 16>& rows, std::uint32_t colour) {
    int width = 0, height = 0;
    vga::Picture shown = host_->ReadWindow(width, height);
    const int s = host_->Scale();
    std::string got, want;
    for (int line = 0; line < 16; ++line) {
      for (int dot = 0; dot < 9; ++dot) {
        int x = ((column - 1) * 9 + dot) * s, y = ((row - 1) * 16 + line) * s;
        const std::uint8_t* p = shown.data() + (static_cast<std::size_t>(y) * width + x) * 3;
        std::uint32_t c = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        got += c == colour ? '#' : c == 0 ? '.' : '?';
        want += dot < 8 && (rows[static_cast<std::size_t>(line)] & (0x80 >> dot)) ? '#' : '.';
      }
      got += '\n';
      want += '\n';
    }
    EXPECT_EQ(got, want);
  }

  fs::path dir_;
  std::unique_ptr<WindowHost> host_;
  Pc* pc_ = nullptr;
};

// The list in the window: the marker pulses through glyphs 167 to 170 as
// their own dots; Down, Alt-D, Enter, F1 and Esc act as in the terminal.
TEST_F(WindowRun, TheListPulsesAndTakesTheProgramsKeys) {
  std::vector<Step> steps;
  for (int f = 0; f < 4; ++f)
    steps.push_back({[=, this] { return Glyph(3, 4) == 167 + f; },
                     [=, this] {
                       ExpectCellShows(3, 4, testing_support::CustomGlyphRows(167 + f), kLightRed);
                       ExpectCellShows(47, 4, testing_support::CustomGlyphRows(167 + f), kLightRed);
                     }});
  steps.back().act = [act = steps.back().act] {
    act();
    PushKey(SDL_SCANCODE_DOWN, SDLK_DOWN);
  };
  steps.push_back({[this] { return Glyph(3, 5) >= 167 && Glyph(3, 5) <= 170 && Glyph(3, 4) == ' '; },
                   [this] {
                     ExpectWindowShowsTheScreen();
                     PushKey(SDL_SCANCODE_D, SDLK_d, KMOD_LALT, "d");
                   }});
  steps.push_back({[this] { return Row(5).find("RAM") != std::string::npos && Glyph(3, 5) >= 167; },
                   [this] {
                     EXPECT_EQ(fs::file_size(dir_ / "RECORDS.DAT"), 44u * demo::kFormRecordSize);
                     PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
                   }});
  steps.push_back({[this] { return Row(2).find("Name:") != std::string::npos; },
                   [this] {
                     ExpectWindowShowsTheScreen();
                     PushKey(SDL_SCANCODE_F1, SDLK_F1);
                   }});
  steps.push_back({[this] { return Row(25).find("Press Any Key") != std::string::npos; },
                   [this] {
                     EXPECT_EQ(pc_->LoadedFont(), varnek::StandardFont());
                     ExpectWindowShowsTheScreen();
                     PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
                   }});
  steps.push_back({[this] { return Row(2).find("Username") != std::string::npos && Glyph(3, 5) >= 167; },
                   [] { PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); }});
  EXPECT_EQ(Run(true, steps), 0);
}

// Ctrl-L draws the whole window anew from the screen, whatever the window
// showed, and is no key: the form's key wait goes on.
TEST_F(WindowRun, CtrlLDrawsTheWholeWindowAgainAndIsNoKey) {
  const std::vector<Step> steps = {
      {[this] { return Glyph(3, 4) >= 167; }, [] { PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN); }},
      {[this] { return Row(2).find("Name:") != std::string::npos; }, [] { PushKey(SDL_SCANCODE_F1, SDLK_F1); }},
      {[this] { return Row(25).find("Press Any Key") != std::string::npos; },
       [this] {
         host_->PaintOver(0xFF00FF);
         PushKey(SDL_SCANCODE_L, SDLK_l, KMOD_LCTRL);
       }},
      {[] { return true; },  // the next wait: the key has been taken
       [this] {
         EXPECT_NE(Row(25).find("Press Any Key"), std::string::npos) << "Ctrl-L ended the key wait";
         ExpectWindowShowsTheScreen();
         PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
       }},
      {[this] { return Row(2).find("Username") != std::string::npos && Glyph(3, 4) >= 167; },
       [] { PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); }},
  };
  EXPECT_EQ(Run(true, steps), 0);
}

// Closing the window ends the run as a hang-up of the terminal does: as
// Ctrl-Break, with exit code 255; so does Ctrl-C.
TEST_F(WindowRun, ClosingTheWindowOrCtrlCEndsTheRunAsCtrlBreak) {
  for (bool close : {true, false}) {
    fs::remove_all(dir_);
    std::vector<Step> steps = {{[this] { return Glyph(3, 4) >= 167; },
                                [close] { close ? PushClose() : PushKey(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL); }}};
    EXPECT_EQ(Run(true, steps), 255) << (close ? "closed" : "Ctrl-C");
  }
}

// Without a display there is no window: the run does not start on an
// invisible one.
TEST(WindowOpen, WithoutADisplayItSaysSo) {
  if (fs::exists("/dev/dri/card0")) GTEST_SKIP() << "this machine may show a window on its own screen";
  const char* names[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : names)
    if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
  for (const char* name : names) ::unsetenv(name);
  try {
    WindowHost::Open();
    ADD_FAILURE() << "a window opened with no display";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot open a window"), std::string::npos) << e.what();
  }
  for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
}

// Text typed into the window: the first-run questions, with the cursor
// blinking where the text goes.
TEST_F(WindowRun, TypedTextAnswersTheFirstRunQuestions) {
  std::vector<Step> steps = {
      {[this] { return Row(2) == ">"; },
       [] {
         PushText("PCB\\PCBOARD.DAT");
         PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
         PushText("MARAVIND\\MARAVIND.C");
       }},
      {[this] { return Row(4) == "> MARAVIND\\MARAVIND.C" && host_->ShownPhase().cursor_on; },
       [this] {
         EXPECT_EQ(pc_->WhereX(), 22);
         ExpectWindowShowsTheScreen();  // with the underline below the cursor's cell
         // Alt with a letter is a key of its own: the letter X11 sends with
         // it as text is not typed.
         PushKey(SDL_SCANCODE_X, SDLK_x, KMOD_LALT, "x");
         PushText("FG");
         PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
       }},
      {[this] { return Row(2).find("Username") != std::string::npos; },
       [] { PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); }},
  };
  EXPECT_EQ(Run(false, steps), 0);
  EXPECT_TRUE(fs::exists(dir_ / "VARNEK.CNF"));
}

}  // namespace
}  // namespace platform
