#include "platform/scripted/scripted_host.h"

#include <cstdio>

#include "platform/console/cp437.h"

namespace platform {

namespace keys {
ScriptedKey Plain(std::uint8_t ascii, std::optional<std::uint32_t> at_ms) { return {{ascii, 0}, at_ms, false}; }
ScriptedKey Extended(std::uint8_t scan, std::optional<std::uint32_t> at_ms) { return {{0, scan}, at_ms, false}; }
ScriptedKey Break(std::optional<std::uint32_t> at_ms) { return {{}, at_ms, true}; }
ScriptedKey CtrlL(std::optional<std::uint32_t> at_ms) { return {{12, 0x26}, at_ms, false}; }
ScriptedKey Enter() { return {{13, 0x1C}, std::nullopt, false}; }
ScriptedKey Esc() { return {{27, 0x01}, std::nullopt, false}; }
ScriptedKey Backspace() { return {{8, 0x0E}, std::nullopt, false}; }
std::vector<ScriptedKey> Text(std::string_view text) {
  std::vector<ScriptedKey> out;
  for (char c : text) out.push_back(Plain(static_cast<std::uint8_t>(c)));
  return out;
}
}  // namespace keys

ScriptedHost::ScriptedHost(std::vector<ScriptedKey> script, std::uint32_t start_ms)
    : script_(script.begin(), script.end()), start_ms_(start_ms) {}

namespace {
constexpr std::uint8_t kCtrlL = 12;

// A scripted key as a host's decoder gives it: Ctrl-L is no key of the PC.
DecodedKey Decoded(const ScriptedKey& k) {
  if (k.is_break) return DecodedKey{DecodedKey::Kind::Break, {}};
  if (k.key.ascii == kCtrlL) return DecodedKey{DecodedKey::Kind::Redraw, {}};
  return DecodedKey{DecodedKey::Kind::Key, k.key};
}
}  // namespace

// Keys whose time has come arrive, those of one moment in one read; a key
// without a time comes once every key before it has been read.
void ScriptedHost::Deliver(Keyboard& keyboard) {
  type_ahead_.Deliver(keyboard);
  std::vector<DecodedKey> read;
  while (!script_.empty()) {
    const ScriptedKey& k = script_.front();
    read.clear();
    if (k.at_ms) {
      if (*k.at_ms > now_) return;
      const std::uint32_t at = *k.at_ms;
      while (!script_.empty() && script_.front().at_ms == at) {
        read.push_back(Decoded(script_.front()));
        script_.pop_front();
      }
    } else {
      if (!keyboard.Empty() || !type_ahead_.Empty()) return;
      read.push_back(Decoded(k));
      script_.pop_front();
    }
    for (const DecodedKey& d : read)
      if (d.kind == DecodedKey::Kind::Redraw) ++redraws_;
    if (type_ahead_.Arrive(read, keyboard) > 0) Beep();
  }
}

void ScriptedHost::CountIdle(std::uint64_t ms, const Keyboard& keyboard) {
  if (!script_.empty() || !keyboard.Empty() || !type_ahead_.Empty() || keyboard.BreakRequested()) {
    idle_ms_ = 0;
    return;
  }
  idle_ms_ += ms;
  if (idle_ms_ > kIdleLimitMs)
    throw ScriptExhausted("the program keeps waiting for a key, and the script has none left (at " +
                          std::to_string(now_) + " ms)");
}

void ScriptedHost::Present(const ScreenView& screen) {
  ++presents_;
  last_cells_.assign(screen.cells, screen.cells + kScreenBytes);
}

void ScriptedHost::Poll(Keyboard& keyboard) { Deliver(keyboard); }

void ScriptedHost::WaitForInput(Keyboard& keyboard) {
  Deliver(keyboard);
  if (!keyboard.Empty() || keyboard.BreakRequested()) return;
  if (script_.empty())
    throw ScriptExhausted("the program reads a key, and the script has none left (at " +
                          std::to_string(now_) + " ms)");
  // The next key is a timed one in the future: the clock jumps to it.
  if (script_.front().at_ms && *script_.front().at_ms > now_) now_ = *script_.front().at_ms;
  Deliver(keyboard);
}

void ScriptedHost::Sleep(std::uint32_t ms, Keyboard& keyboard) {
  sleeps_.push_back(ms);
  std::uint64_t end = now_ + ms;
  Deliver(keyboard);
  // Keys that arrive during the delay arrive in order, at their times.
  while (!script_.empty() && script_.front().at_ms && *script_.front().at_ms <= end) {
    if (*script_.front().at_ms > now_) now_ = *script_.front().at_ms;
    Deliver(keyboard);
  }
  now_ = end;
  Deliver(keyboard);
  CountIdle(ms, keyboard);
}

std::uint32_t ScriptedHost::MillisSinceMidnight() {
  return static_cast<std::uint32_t>((start_ms_ + now_) % 86400000ull);
}

void ScriptedHost::Spin(Keyboard& keyboard) {
  ++now_;
  Deliver(keyboard);
  CountIdle(1, keyboard);
}

void ScriptedHost::Finish(const ScreenView& screen) { last_cells_.assign(screen.cells, screen.cells + kScreenBytes); }

namespace {
std::string RowText(const std::uint8_t* cells, int row) {
  std::string out;
  for (int c = 0; c < kColumns; ++c) {
    std::uint8_t ch = cells[(row * kColumns + c) * 2];
    if (ch >= 32 && ch < 127) out += static_cast<char>(ch);
    else AppendUtf8(Cp437ToUnicode(ch), out);
  }
  return out;
}
}  // namespace

std::string ScreenText(const std::uint8_t* cells) {
  std::string out;
  for (int r = 0; r < kRows; ++r) {
    out += RowText(cells, r);
    out += '\n';
  }
  return out;
}

std::string ScreenRow(const std::uint8_t* cells, int row) {
  std::string text = RowText(cells, row - 1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string AttributeText(const std::uint8_t* cells) {
  std::string out;
  char hex[4];
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      std::snprintf(hex, sizeof hex, "%02X", cells[(r * kColumns + c) * 2 + 1]);
      out += hex;
    }
    out += '\n';
  }
  return out;
}

}  // namespace platform
