// The Windows console's key events as the terminal's keys: each key event
// becomes the bytes xterm sends for that key (cursor and function keys with
// their modifier parameter, Enter, Esc, Backspace, Tab, Ctrl and Alt with a
// key, typed characters in UTF-8), and those go through the terminal's one
// key table (KeyDecoder), so that a key gives the same PC code on every host.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/keys.h"

namespace platform::wincon {

// The terminal bytes of one key event; nothing for an event that is no
// keystroke (a key released, Shift, Ctrl or Alt alone).
std::optional<std::string> TerminalBytes(const KEY_EVENT_RECORD& key);

// The PC's keys of the console events of one read, in order.
std::vector<DecodedKey> DecodeEvents(const INPUT_RECORD* records, std::size_t count);

// The Windows console cursor for the CRT controller's cursor lines (start in
// the high byte, end in the low byte, bit 5 of the start turning it off):
// its size in percent of the cell, from 1 to 100, or 0 for no cursor.
DWORD CursorPercent(std::uint16_t shape);

// A cell's attribute byte as the console's: the PC's colour bits are the
// console's own; bit 7 (blink on the PC) is left out, as the console has no
// blink and a bright background would be another colour.
WORD ConsoleAttribute(std::uint8_t attribute);

}  // namespace platform::wincon
