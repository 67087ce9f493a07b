#include "platform/window/sdl_keys.h"

namespace platform::window {
namespace {

// How xterm sends a key that has no character: ESC [ X (cursor keys),
// ESC O X (F1-F4) or ESC [ n ~ (the rest); each with a modifier parameter
// when Shift, Alt or Ctrl is held.
enum class Form { kCsiLetter, kSs3Letter, kTilde };

struct SpecialKey {
  SDL_Scancode scancode;
  Form form;
  int code;  // the final letter, or the number before '~'
  bool keypad = false;  // a keypad key: special only while Num Lock is off
};

constexpr SpecialKey kSpecialKeys[] = {
    {SDL_SCANCODE_UP, Form::kCsiLetter, 'A'},
    {SDL_SCANCODE_DOWN, Form::kCsiLetter, 'B'},
    {SDL_SCANCODE_RIGHT, Form::kCsiLetter, 'C'},
    {SDL_SCANCODE_LEFT, Form::kCsiLetter, 'D'},
    {SDL_SCANCODE_HOME, Form::kCsiLetter, 'H'},
    {SDL_SCANCODE_END, Form::kCsiLetter, 'F'},
    {SDL_SCANCODE_INSERT, Form::kTilde, 2},
    {SDL_SCANCODE_DELETE, Form::kTilde, 3},
    {SDL_SCANCODE_PAGEUP, Form::kTilde, 5},
    {SDL_SCANCODE_PAGEDOWN, Form::kTilde, 6},
    {SDL_SCANCODE_F1, Form::kSs3Letter, 'P'},
    {SDL_SCANCODE_F2, Form::kSs3Letter, 'Q'},
    {SDL_SCANCODE_F3, Form::kSs3Letter, 'R'},
    {SDL_SCANCODE_F4, Form::kSs3Letter, 'S'},
    {SDL_SCANCODE_F5, Form::kTilde, 15},
    {SDL_SCANCODE_F6, Form::kTilde, 17},
    {SDL_SCANCODE_F7, Form::kTilde, 18},
    {SDL_SCANCODE_F8, Form::kTilde, 19},
    {SDL_SCANCODE_F9, Form::kTilde, 20},
    {SDL_SCANCODE_F10, Form::kTilde, 21},
    {SDL_SCANCODE_F11, Form::kTilde, 23},
    {SDL_SCANCODE_F12, Form::kTilde, 24},
    {SDL_SCANCODE_KP_8, Form::kCsiLetter, 'A', true},
    {SDL_SCANCODE_KP_2, Form::kCsiLetter, 'B', true},
    {SDL_SCANCODE_KP_6, Form::kCsiLetter, 'C', true},
    {SDL_SCANCODE_KP_4, Form::kCsiLetter, 'D', true},
    {SDL_SCANCODE_KP_7, Form::kCsiLetter, 'H', true},
    {SDL_SCANCODE_KP_1, Form::kCsiLetter, 'F', true},
    {SDL_SCANCODE_KP_0, Form::kTilde, 2, true},
    {SDL_SCANCODE_KP_PERIOD, Form::kTilde, 3, true},
    {SDL_SCANCODE_KP_9, Form::kTilde, 5, true},
    {SDL_SCANCODE_KP_3, Form::kTilde, 6, true},
};

std::string SpecialBytes(const SpecialKey& k, int modifier) {
  const std::string parameter = modifier > 1 ? ";" + std::to_string(modifier) : "";
  switch (k.form) {
    case Form::kCsiLetter:
      return std::string("\x1b[") + (modifier > 1 ? "1" + parameter : "") + static_cast<char>(k.code);
    case Form::kSs3Letter:
      return modifier > 1 ? "\x1b[1" + parameter + static_cast<char>(k.code) : std::string("\x1bO") + static_cast<char>(k.code);
    case Form::kTilde:
      return "\x1b[" + std::to_string(k.code) + parameter + "~";
  }
  return {};
}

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
    return SpecialBytes(k, modifier);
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
