// What the terminal's type and the user's settings say about how to drive it.
#pragma once

#include <string_view>

#include "platform/console/keys.h"
#include "platform/terminal/render.h"

namespace platform::terminal {

// The glyphs a terminal of type `term` draws: the Linux console ("linux" and
// its variants such as "linux-16color") has only its font's; others any.
GlyphSet GlyphSetFor(std::string_view term);

// False when the terminal type's description says it cannot place the
// cursor (no cursor addressing, or a hard-copy terminal such as "dumb");
// true otherwise, also for a type the terminal database does not know
// (opening the terminal then names it). `fd` is the terminal.
bool CanAddressCursor(const char* term, int fd);

// The Esc timeout from ESCDELAY (milliseconds, as ncurses reads it), or the
// default when it is absent or not a number; at most kMaxEscapeDelayMs.
constexpr int kDefaultEscapeDelayMs = KeyDecoder::kSequenceTimeoutMs;
constexpr int kMaxEscapeDelayMs = 10000;
int EscapeDelayMs(const char* escdelay);

}  // namespace platform::terminal
