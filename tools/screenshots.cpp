#include "screenshots.h"

#include <cstring>
#include <optional>
#include <stdexcept>

#include "demo_board.h"
#include "main_loop/main_loop.h"
#include "platform/runtime/pc.h"

namespace screenshots {
namespace {

using platform::ScriptedKey;
namespace keys = platform::keys;

constexpr std::uint8_t kDown = 80, kF2 = 60;

// Thrown from the host at the shot's moment: the run ends there.
struct Taken {};

// The scripted console, keeping what it last showed, that stops the run at
// the shot's moment.
class ShotHost : public platform::ScriptedHost {
 public:
  explicit ShotHost(const Shot& shot) : ScriptedHost(shot.keys), shot_(shot) {}

  void Present(const platform::ScreenView& view) override {
    ScriptedHost::Present(view);
    std::memcpy(shown_.cells.data(), view.cells, platform::kScreenBytes);
    shown_.font = *view.font;
    shown_.cursor_column = view.cursor_column;
    shown_.cursor_row = view.cursor_row;
    shown_.cursor_shape = view.cursor_shape;
  }
  void WaitForInput(platform::Keyboard& keyboard) override {
    TakeIfDue(keyboard);
    ScriptedHost::WaitForInput(keyboard);
  }
  void Sleep(std::uint32_t ms, platform::Keyboard& keyboard) override {
    TakeIfDue(keyboard);
    ScriptedHost::Sleep(ms, keyboard);
  }

  const std::optional<Screen>& taken() const { return taken_; }

 private:
  void TakeIfDue(const platform::Keyboard& keyboard) {
    if (KeysLeft() > 0 || !keyboard.Empty()) return;
    if (shot_.glyph >= 0) {
      std::size_t at = static_cast<std::size_t>(((shot_.row - 1) * platform::kColumns + shot_.column - 1) * 2);
      if (shown_.cells[at] != shot_.glyph) return;
    }
    taken_ = shown_;
    throw Taken{};
  }

  const Shot& shot_;
  Screen shown_;
  std::optional<Screen> taken_;
};

std::vector<ScriptedKey> Repeat(ScriptedKey key, int times) { return std::vector<ScriptedKey>(static_cast<std::size_t>(times), key); }

std::vector<ScriptedKey> Join(std::initializer_list<std::vector<ScriptedKey>> parts) {
  std::vector<ScriptedKey> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace

platform::ScreenView Screen::View() const {
  platform::ScreenView view;
  view.cells = cells.data();
  view.font = &font;
  view.cursor_column = cursor_column;
  view.cursor_row = cursor_row;
  view.cursor_shape = cursor_shape;
  return view;
}

std::vector<Shot> ReadmeShots() {
  // Record 3 is a caller with accented answers and comment; its form 2 has
  // the ANSI template. The marker is taken at its third frame (glyph 169),
  // on record 3's line: row 6, column 3.
  const auto to_record_3 = Repeat(keys::Extended(kDown), 2);
  return {
      {"list.png", false, to_record_3, 169, 3, 6, {}},
      {"record.png", false, Join({to_record_3, {keys::Enter()}}), -1, 0, 0, {}},
      {"form.png", false, Join({to_record_3, {keys::Enter(), keys::Extended(kF2)}}), -1, 0, 0, {}},
      {"first-run.png", true, Join({keys::Text("PCB\\PCBOARD.DAT"), {keys::Enter()}, keys::Text("MARAVIND\\MARA")}),
       -1, 0, 0, {}},
  };
}

Screen Take(const Shot& shot, const std::filesystem::path& board_dir) {
  std::filesystem::remove_all(board_dir);
  demo::MakeDemoBoard(board_dir, !shot.first_run);
  ShotHost host(shot);
  platform::RunOptions options;
  options.directory = board_dir.string();
  options.environment = std::map<std::string, std::string>{};
  platform::Pc pc(host, options);
  try {
    pc.Run([](platform::Pc& p) { varnek::RunVarnek(p); });
  } catch (const Taken&) {
    return *host.taken();
  } catch (const platform::ScriptExhausted& e) {
    throw std::runtime_error(shot.name + ": the moment to take never came (" + e.what() + ")");
  }
  throw std::runtime_error(shot.name + ": the program ended before the moment to take");
}

platform::vga::Picture Draw(const Screen& screen, platform::vga::Phase phase) {
  platform::vga::Picture picture;
  platform::vga::Render(screen.View(), phase, picture);
  return picture;
}

}  // namespace screenshots
