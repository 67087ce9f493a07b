// The window's keys as the terminal's: each key SDL reports is turned into
// the bytes xterm sends for it, and those go through the terminal's one key
// table (KeyDecoder), so that a key gives the same PC code in both.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <optional>
#include <string>

namespace platform::window {

// The terminal bytes of a key pressed with modifiers `mod` (SDL's KMOD_
// bits): cursor and function keys, Enter, Esc, Backspace, Tab, and letters
// and digits with Ctrl or Alt (Ctrl-C is byte 3, which the decoder takes as
// Ctrl-Break). No value: the key types text, which comes as SDL text input
// (a letter, a digit, Shift with them, AltGr). AltGr is not Alt.
std::optional<std::string> TerminalBytes(SDL_Scancode scancode, SDL_Keycode key, std::uint16_t mod);

}  // namespace platform::window
