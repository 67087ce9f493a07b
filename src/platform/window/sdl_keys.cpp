#include "platform/window/sdl_keys.h"

#include "platform/console/keys.h"

namespace platform::window {
namespace {

// The keys that have no character, and how xterm sends them.
struct SpecialKey {
  SDL_Scancode scancode;
  XtermForm form;
  int code;  // the final letter, or the number before '~'
  bool keypad = false;  // a keypad key: special only while Num Lock is off
};

constexpr SpecialKey kSpecialKeys[] = {
    {SDL_SCANCODE_UP, XtermForm::kCsiLetter, 'A'},
    {SDL_SCANCODE_DOWN, XtermForm::kCsiLetter, 'B'},
    {SDL_SCANCODE_RIGHT, XtermForm::kCsiLetter, 'C'},
    {SDL_SCANCODE_LEFT, XtermForm::kCsiLetter, 'D'},
    {SDL_SCANCODE_HOME, XtermForm::kCsiLetter, 'H'},
    {SDL_SCANCODE_END, XtermForm::kCsiLetter, 'F'},
    {SDL_SCANCODE_INSERT, XtermForm::kTilde, 2},
    {SDL_SCANCODE_DELETE, XtermForm::kTilde, 3},
    {SDL_SCANCODE_PAGEUP, XtermForm::kTilde, 5},
    {SDL_SCANCODE_PAGEDOWN, XtermForm::kTilde, 6},
    {SDL_SCANCODE_F1, XtermForm::kSs3Letter, 'P'},
    {SDL_SCANCODE_F2, XtermForm::kSs3Letter, 'Q'},
    {SDL_SCANCODE_F3, XtermForm::kSs3Letter, 'R'},
    {SDL_SCANCODE_F4, XtermForm::kSs3Letter, 'S'},
    {SDL_SCANCODE_F5, XtermForm::kTilde, 15},
    {SDL_SCANCODE_F6, XtermForm::kTilde, 17},
    {SDL_SCANCODE_F7, XtermForm::kTilde, 18},
    {SDL_SCANCODE_F8, XtermForm::kTilde, 19},
    {SDL_SCANCODE_F9, XtermForm::kTilde, 20},
    {SDL_SCANCODE_F10, XtermForm::kTilde, 21},
    {SDL_SCANCODE_F11, XtermForm::kTilde, 23},
    {SDL_SCANCODE_F12, XtermForm::kTilde, 24},
    {SDL_SCANCODE_KP_8, XtermForm::kCsiLetter, 'A', true},
    {SDL_SCANCODE_KP_2, XtermForm::kCsiLetter, 'B', true},
    {SDL_SCANCODE_KP_6, XtermForm::kCsiLetter, 'C', true},
    {SDL_SCANCODE_KP_4, XtermForm::kCsiLetter, 'D', true},
    {SDL_SCANCODE_KP_7, XtermForm::kCsiLetter, 'H', true},
    {SDL_SCANCODE_KP_1, XtermForm::kCsiLetter, 'F', true},
    {SDL_SCANCODE_KP_0, XtermForm::kTilde, 2, true},
    {SDL_SCANCODE_KP_PERIOD, XtermForm::kTilde, 3, true},
    {SDL_SCANCODE_KP_9, XtermForm::kTilde, 5, true},
    {SDL_SCANCODE_KP_3, XtermForm::kTilde, 6, true},
};

// The control byte of Ctrl with a key, as terminals send it.
std::optional<char> ControlByte(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<char>(key - SDLK_a + 1);
  switch (key) {
    case SDLK_2: case SDLK_SPACE: return '\0';
    case SDLK_LEFTBRACKET: return '\x1b';
    case SDLK_BACKSLASH: return '\x1c';
    case SDLK_RIGHTBRACKET: return '\x1d';
    case SDLK_6: return '\x1e';
    case SDLK_MINUS: return '\x1f';
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> TerminalBytes(SDL_Scancode scancode, SDL_Keycode key, std::uint16_t mod) {
  const bool shift = mod & KMOD_SHIFT;
  const bool alt = mod & KMOD_ALT;
  const bool ctrl = mod & KMOD_CTRL;
  const int modifier = 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0);

  for (const SpecialKey& k : kSpecialKeys) {
    if (k.scancode != scancode) continue;
    if (k.keypad && (mod & KMOD_NUM)) break;  // Num Lock: the keypad types digits
    return XtermKeyBytes(k.form, k.code, modifier);
  }
  const std::string esc = alt ? "\x1b" : "";
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return esc + "\r";
    case SDL_SCANCODE_ESCAPE:
      return std::string("\x1b");
    case SDL_SCANCODE_BACKSPACE:
      return esc + "\x7f";
    case SDL_SCANCODE_TAB:
      return shift ? std::string("\x1b[Z") : esc + "\t";
    default:
      break;
  }
  if (ctrl) {
    if (auto byte = ControlByte(key)) return esc + std::string(1, *byte);
    return std::string();  // Ctrl with a key that has no control byte: nothing
  }
  if (alt && key > 0x20 && key < 0x7F) return esc + std::string(1, static_cast<char>(key));
  return std::nullopt;
}

}  // namespace platform::window
