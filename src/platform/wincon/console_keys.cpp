#include "platform/wincon/console_keys.h"

#include "platform/console/cp437.h"
#include "platform/console/keys.h"
#include "platform/vga/vga.h"

namespace platform::wincon {
namespace {

// The keys that have no character, and how xterm sends them.
struct SpecialKey {
  WORD virtual_key;
  XtermForm form;
  int code;  // the final letter, or the number before '~'
};

constexpr SpecialKey kSpecialKeys[] = {
    {VK_UP, XtermForm::kCsiLetter, 'A'},    {VK_DOWN, XtermForm::kCsiLetter, 'B'},  {VK_RIGHT, XtermForm::kCsiLetter, 'C'},
    {VK_LEFT, XtermForm::kCsiLetter, 'D'},  {VK_HOME, XtermForm::kCsiLetter, 'H'},  {VK_END, XtermForm::kCsiLetter, 'F'},
    {VK_INSERT, XtermForm::kTilde, 2},      {VK_DELETE, XtermForm::kTilde, 3},      {VK_PRIOR, XtermForm::kTilde, 5},
    {VK_NEXT, XtermForm::kTilde, 6},        {VK_F1, XtermForm::kSs3Letter, 'P'},    {VK_F2, XtermForm::kSs3Letter, 'Q'},
    {VK_F3, XtermForm::kSs3Letter, 'R'},    {VK_F4, XtermForm::kSs3Letter, 'S'},    {VK_F5, XtermForm::kTilde, 15},
    {VK_F6, XtermForm::kTilde, 17},         {VK_F7, XtermForm::kTilde, 18},         {VK_F8, XtermForm::kTilde, 19},
    {VK_F9, XtermForm::kTilde, 20},         {VK_F10, XtermForm::kTilde, 21},        {VK_F11, XtermForm::kTilde, 23},
    {VK_F12, XtermForm::kTilde, 24},
};

// The control byte of Ctrl with a key, as terminals send it.
std::optional<char> ControlByte(WORD vk) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<char>(vk - 'A' + 1);
  switch (vk) {
    case '2': case VK_SPACE: return '\0';
    case VK_OEM_4: return '\x1b';  // [
    case VK_OEM_5: return '\x1c';  // backslash
    case VK_OEM_6: return '\x1d';  // ]
    case '6': return '\x1e';
    case VK_OEM_MINUS: return '\x1f';
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> TerminalBytes(const KEY_EVENT_RECORD& key) {
  const DWORD state = key.dwControlKeyState;
  const wchar_t ch = key.uChar.UnicodeChar;
  // A character made with Alt and the keypad's digits comes as Alt is let go.
  if (!key.bKeyDown) {
    if (key.wVirtualKeyCode == VK_MENU && ch >= 0x20) {
      std::string text;
      AppendUtf8(static_cast<char32_t>(ch), text);
      return text;
    }
    return std::nullopt;
  }
  const WORD vk = key.wVirtualKeyCode;
  if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL || vk == VK_NUMLOCK ||
      vk == VK_SCROLL || vk == VK_LWIN || vk == VK_RWIN)
    return std::nullopt;
  const bool shift = state & SHIFT_PRESSED;
  const bool ctrl = state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  const bool right_alt = state & RIGHT_ALT_PRESSED;
  // AltGr is Ctrl and the right Alt together: it types its characters.
  const bool alt_gr = right_alt && (state & LEFT_CTRL_PRESSED) && ch >= 0x20;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) && !alt_gr;
  const int modifier = 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl && !alt_gr ? 4 : 0);

  for (const SpecialKey& k : kSpecialKeys)
    if (k.virtual_key == vk) return XtermKeyBytes(k.form, k.code, modifier);
  const std::string esc = alt ? "\x1b" : "";
  switch (vk) {
    case VK_RETURN: return esc + "\r";
    case VK_ESCAPE: return std::string("\x1b");
    case VK_BACK: return esc + "\x7f";
    case VK_TAB: return shift ? std::string("\x1b[Z") : esc + "\t";
    default: break;
  }
  if (alt_gr) {
    std::string text;
    AppendUtf8(static_cast<char32_t>(ch), text);
    return text;
  }
  if (ctrl) {
    if (auto byte = ControlByte(vk)) return esc + std::string(1, *byte);
    return std::string();  // Ctrl with a key that has no control byte: nothing
  }
  if (ch == 0) return std::nullopt;  // a key with no character that no table knows
  if (alt && ch > 0x20 && ch < 0x7F) return esc + std::string(1, static_cast<char>(ch));
  if (alt) return std::nullopt;
  if (ch >= 0xD800 && ch <= 0xDFFF) return std::nullopt;  // half of a character beyond code page 437 anyway
  std::string text;
  AppendUtf8(static_cast<char32_t>(ch), text);
  return text;
}

std::vector<DecodedKey> DecodeEvents(const INPUT_RECORD* records, std::size_t count) {
  KeyDecoder decoder;
  std::vector<DecodedKey> keys;
  for (std::size_t i = 0; i < count; ++i) {
    if (records[i].EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    const std::optional<std::string> bytes = TerminalBytes(key);
    if (!bytes) continue;
    // A held key's repeats, each a key of its own.
    const WORD times = key.bKeyDown && key.wRepeatCount > 1 ? key.wRepeatCount : 1;
    for (WORD n = 0; n < times; ++n) {
      for (char b : *bytes) decoder.Feed(static_cast<std::uint8_t>(b), keys);
      // Each event is a whole key: a lone ESC is Esc at once.
      decoder.Timeout(keys);
    }
  }
  return keys;
}

DWORD CursorPercent(std::uint16_t shape) {
  const std::uint16_t lines = vga::CursorLines(shape);
  int count = 0;
  for (std::uint16_t l = lines; l != 0; l = static_cast<std::uint16_t>(l & (l - 1))) ++count;
  if (count == 0) return 0;
  return static_cast<DWORD>((count * 100 + 15) / 16);
}

WORD ConsoleAttribute(std::uint8_t attribute) { return static_cast<WORD>(attribute & 0x7F); }

}  // namespace platform::wincon
