// The Windows console's key events as the PC's keys, its cursor sizes and
// its attributes.
#include "platform/wincon/console_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using platform::DecodedKey;
using platform::KeyStroke;

INPUT_RECORD Key(WORD vk, WORD scan, wchar_t ch, DWORD state = 0, bool down = true, WORD repeat = 1) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down;
  r.Event.KeyEvent.wRepeatCount = repeat;
  r.Event.KeyEvent.wVirtualKeyCode = vk;
  r.Event.KeyEvent.wVirtualScanCode = scan;
  r.Event.KeyEvent.uChar.UnicodeChar = ch;
  r.Event.KeyEvent.dwControlKeyState = state;
  return r;
}

struct KeyCase {
  const char* name;
  std::vector<INPUT_RECORD> events;
  std::vector<DecodedKey> keys;
};

DecodedKey Pc(std::uint8_t ascii, std::uint8_t scan) { return DecodedKey{DecodedKey::Kind::Key, KeyStroke{ascii, scan}}; }
const DecodedKey kBreak{DecodedKey::Kind::Break, {}};
const DecodedKey kRedraw{DecodedKey::Kind::Redraw, {}};

TEST(ConsoleKeys, EventsBecomeThePcsCodes) {
  const KeyCase cases[] = {
      {"Up", {Key(VK_UP, 0x48, 0)}, {Pc(0, 0x48)}},
      {"Down", {Key(VK_DOWN, 0x50, 0)}, {Pc(0, 0x50)}},
      {"PgUp", {Key(VK_PRIOR, 0x49, 0)}, {Pc(0, 0x49)}},
      {"PgDn", {Key(VK_NEXT, 0x51, 0)}, {Pc(0, 0x51)}},
      {"Home", {Key(VK_HOME, 0x47, 0, ENHANCED_KEY)}, {Pc(0, 0x47)}},
      {"End", {Key(VK_END, 0x4F, 0, ENHANCED_KEY)}, {Pc(0, 0x4F)}},
      {"Ctrl-Home", {Key(VK_HOME, 0x47, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY)}, {Pc(0, 0x77)}},
      {"Del", {Key(VK_DELETE, 0x53, 0, ENHANCED_KEY)}, {Pc(0, 0x53)}},
      {"F1", {Key(VK_F1, 0x3B, 0)}, {Pc(0, 0x3B)}},
      {"F10", {Key(VK_F10, 0x44, 0)}, {Pc(0, 0x44)}},
      {"Enter", {Key(VK_RETURN, 0x1C, L'\r')}, {Pc(0x0D, 0x1C)}},
      {"Esc, with the character the console may leave out", {Key(VK_ESCAPE, 0x01, 0)}, {Pc(0x1B, 0x01)}},
      {"Backspace", {Key(VK_BACK, 0x0E, L'\b')}, {Pc(0x08, 0x0E)}},
      {"Tab", {Key(VK_TAB, 0x0F, L'\t')}, {Pc(0x09, 0x0F)}},
      {"Shift-Tab", {Key(VK_TAB, 0x0F, L'\t', SHIFT_PRESSED)}, {Pc(0, 0x0F)}},
      {"a", {Key('A', 0x1E, L'a')}, {Pc('a', 0x1E)}},
      {"Shift-S", {Key('S', 0x1F, L'S', SHIFT_PRESSED)}, {Pc('S', 0x1F)}},
      {"a digit", {Key('2', 0x03, L'2')}, {Pc('2', 0x03)}},
      {"Alt-D", {Key(VK_MENU, 0x38, 0, LEFT_ALT_PRESSED), Key('D', 0x20, L'd', LEFT_ALT_PRESSED)}, {Pc(0, 0x20)}},
      {"Alt-D with the right Alt", {Key('D', 0x20, L'd', RIGHT_ALT_PRESSED)}, {Pc(0, 0x20)}},
      {"Ctrl-C is Ctrl-Break", {Key('C', 0x2E, 0x03, LEFT_CTRL_PRESSED)}, {kBreak}},
      {"Ctrl-L asks for a redraw, no key", {Key('L', 0x26, 0x0C, LEFT_CTRL_PRESSED)}, {kRedraw}},
      {"Ctrl-L with the right Ctrl, a key between", {Key('A', 0x1E, L'a'), Key('L', 0x26, 0x0C, RIGHT_CTRL_PRESSED)},
       {Pc('a', 0x1E), kRedraw}},
      {"AltGr types its character", {Key('Q', 0x10, L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED)}, {Pc('@', 0x03)}},
      {"a letter of code page 437", {Key(VK_OEM_1, 0x27, L'\u00e9')}, {Pc(0x82, 0)}},
      {"a character code page 437 has not", {Key(VK_OEM_1, 0x27, L'\u20ac')}, {}},
      {"Alt and the keypad's digits, as Alt is let go",
       {Key(VK_NUMPAD1, 0x4F, 0, LEFT_ALT_PRESSED), Key(VK_MENU, 0x38, L'\u00e9', 0, false)},
       {Pc(0x82, 0)}},
      {"a key let go", {Key(VK_DOWN, 0x50, 0, 0, false)}, {}},
      {"Shift alone", {Key(VK_SHIFT, 0x2A, 0, SHIFT_PRESSED)}, {}},
      {"a key the console could not name", {Key(0, 0, 0)}, {}},
      {"a held key's repeats", {Key(VK_DOWN, 0x50, 0, 0, true, 3)}, {Pc(0, 0x50), Pc(0, 0x50), Pc(0, 0x50)}},
      {"a paste", {Key('H', 0x23, L'h'), Key('I', 0x17, L'i'), Key(VK_RETURN, 0x1C, L'\r')},
       {Pc('h', 0x23), Pc('i', 0x17), Pc(0x0D, 0x1C)}},
      {"Esc then a key, each a key of its own", {Key(VK_ESCAPE, 0x01, 0x1B), Key('X', 0x2D, L'x')},
       {Pc(0x1B, 0x01), Pc('x', 0x2D)}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(platform::wincon::DecodeEvents(c.events.data(), c.events.size()), c.keys) << c.name;
  }
}

TEST(ConsoleKeys, OtherEventsAreNoKeys) {
  INPUT_RECORD resize{};
  resize.EventType = WINDOW_BUFFER_SIZE_EVENT;
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  const INPUT_RECORD events[] = {resize, focus, Key(VK_F1, 0x3B, 0)};
  EXPECT_EQ(platform::wincon::DecodeEvents(events, 3), std::vector<DecodedKey>{Pc(0, 0x3B)});
}

TEST(ConsoleCursor, ItsSizeComesFromTheLinesOfTheCell) {
  const struct {
    std::uint16_t shape;
    DWORD percent;
    const char* what;
  } cases[] = {
      {0x0D0E, 13, "mode 3's underline, lines 13-14"},
      {0x0607, 13, "lines 6-7"},
      {0x000F, 100, "the whole cell"},
      {0x0706, 100, "start after end: the split block, here the whole cell"},
      {0x0E0F, 13, "the bottom two lines"},
      {0x0F0F, 7, "one line"},
      {0x2607, 0, "bit 5: off"},
      {0x1900, 0, "a start below the cell: none"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::wincon::CursorPercent(c.shape), c.percent) << c.what;
}

TEST(ConsoleCells, AttributesAreThePcsWithoutBlink) {
  EXPECT_EQ(platform::wincon::ConsoleAttribute(0x1F), FOREGROUND_BLUE | FOREGROUND_GREEN | FOREGROUND_RED |
                                                          FOREGROUND_INTENSITY | BACKGROUND_BLUE);
  EXPECT_EQ(platform::wincon::ConsoleAttribute(0x4E), FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY |
                                                          BACKGROUND_RED);
  EXPECT_EQ(platform::wincon::ConsoleAttribute(0x9E), 0x1E) << "blink is no bright background";
}

}  // namespace
