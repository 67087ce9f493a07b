// What the terminal's type and the user's settings say about how to drive it.
#pragma once

#include <optional>
#include <string_view>

#include "platform/console/host.h"
#include "platform/console/keys.h"
#include "platform/terminal/render.h"

namespace platform::terminal {

// The glyphs a terminal of type `term` draws: the Linux console ("linux" and
// its variants such as "linux-16color") has only its font's; others any.
GlyphSet GlyphSetFor(std::string_view term);

// How the screen is driven: through terminfo and ncurses in UTF-8, or by
// the built-in description of a BBS terminal in code page 437 (ansi_bbs.h).
enum class Output { kTerminfo, kAnsiBbs };

// The charset a name gives ("utf-8" or "utf8", "cp437", in any case), if any.
std::optional<ConsoleCharset> CharsetNamed(std::string_view name);

// The output for a terminal of type `term` (empty when TERM is not set):
// the charset asked for (--charset), else the one VARNEK_CHARSET names
// (`environment`, nullptr or empty when not set), else code page 437 for the
// BBS terminals' own types ("syncterm", "ansi-bbs", in any case) and UTF-8
// for every other. Throws std::runtime_error with a message for the user when
// VARNEK_CHARSET names no charset.
Output ChooseOutput(std::string_view term, ConsoleCharset asked, const char* environment);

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
