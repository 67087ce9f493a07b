// The scripted console of the tests: keys from a script, each with an
// optional virtual arrival time, a virtual clock, and the screen readable.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/host.h"
#include "platform/console/type_ahead.h"

namespace platform {

// A key of the script. A key without a time arrives once every key before it
// has been read; a key with a time arrives at that virtual time (ms since the
// run started) like a typed key, by the terminal's rule (TypeAhead): keys
// with the same time come in one read, as a paste does, and a key that finds
// the 15-key buffer full is lost (with a beep) unless it is pasted text.
struct ScriptedKey {
  KeyStroke key{};
  std::optional<std::uint32_t> at_ms;
  bool is_break = false;  // Ctrl-Break instead of a key
};

// The test asked for a key the script does not hold.
class ScriptExhausted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builders for scripts.
namespace keys {
ScriptedKey Plain(std::uint8_t ascii, std::optional<std::uint32_t> at_ms = std::nullopt);
ScriptedKey Extended(std::uint8_t scan, std::optional<std::uint32_t> at_ms = std::nullopt);
ScriptedKey Break(std::optional<std::uint32_t> at_ms = std::nullopt);
// Ctrl-L: as on every host, the host redraws the screen and the program gets
// no key (ScriptedHost::redraws counts it). So does any scripted code 12.
ScriptedKey CtrlL(std::optional<std::uint32_t> at_ms = std::nullopt);
ScriptedKey Enter();
ScriptedKey Esc();
ScriptedKey Backspace();
// One plain key per character of text.
std::vector<ScriptedKey> Text(std::string_view text);
}  // namespace keys

class ScriptedHost : public Host {
 public:
  static constexpr std::uint32_t kDefaultStartMs = 8u * 3600u * 1000u;  // 08:00
  // A program that keeps waiting (delays, key polls, clock reads) with no key
  // left to come and none in the buffer fails the test after this much
  // virtual time, instead of polling for ever.
  static constexpr std::uint64_t kIdleLimitMs = 10u * 60u * 1000u;

  explicit ScriptedHost(std::vector<ScriptedKey> script = {}, std::uint32_t start_ms = kDefaultStartMs);

  void Add(ScriptedKey key) { script_.push_back(key); }
  void Add(const std::vector<ScriptedKey>& more) { script_.insert(script_.end(), more.begin(), more.end()); }

  // Host
  void Present(const ScreenView& screen) override;
  void Poll(Keyboard& keyboard) override;
  void WaitForInput(Keyboard& keyboard) override;
  void Sleep(std::uint32_t ms, Keyboard& keyboard) override;
  std::uint32_t MillisSinceMidnight() override;
  void Spin(Keyboard& keyboard) override;
  void Beep() override { ++beeps_; }
  void Finish(const ScreenView& screen) override;

  // Virtual time since the run started.
  std::uint64_t ElapsedMs() const { return now_; }
  std::size_t KeysLeft() const { return script_.size(); }
  int beeps() const { return beeps_; }
  int presents() const { return presents_; }
  // How many times the SysOp asked for the screen to be redrawn (Ctrl-L).
  int redraws() const { return redraws_; }
  // Every delay the program asked for, in order.
  const std::vector<std::uint32_t>& sleeps() const { return sleeps_; }
  // The screen as the run left it (copied at Finish) or as last shown.
  const std::vector<std::uint8_t>& last_cells() const { return last_cells_; }

 private:
  void Deliver(Keyboard& keyboard);
  void CountIdle(std::uint64_t ms, const Keyboard& keyboard);
  std::deque<ScriptedKey> script_;
  TypeAhead type_ahead_;
  std::uint64_t idle_ms_ = 0;
  std::uint64_t now_ = 0;
  std::uint32_t start_ms_;
  int beeps_ = 0;
  int presents_ = 0;
  int redraws_ = 0;
  std::vector<std::uint32_t> sleeps_;
  std::vector<std::uint8_t> last_cells_;
};

// The 80x25 screen as text, one line per row (code page 437 shown as UTF-8),
// trailing blanks kept so that columns line up.
std::string ScreenText(const std::uint8_t* cells);
// One row (1-based), trailing blanks dropped.
std::string ScreenRow(const std::uint8_t* cells, int row);
// The attributes as a picture: two hexadecimal digits per cell, background
// then foreground (blink in the top bit of the first), cells separated by
// nothing, one line per row.
std::string AttributeText(const std::uint8_t* cells);

}  // namespace platform
