#include "platform/terminal/terminal_type.h"

#if __has_include(<ncursesw/curses.h>)
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#else
#include <curses.h>
#include <term.h>
#endif

namespace platform::terminal {

GlyphSet GlyphSetFor(std::string_view term) {
  return term == "linux" || term.starts_with("linux-") ? GlyphSet::kLinuxConsole : GlyphSet::kUnicode;
}

bool CanAddressCursor(const char* term, int fd) {
  int error = 0;
  TERMINAL* previous = cur_term;
  // setupterm fails with error 1 for a hard-copy terminal, with 0 or -1
  // for a type it cannot find.
  if (setupterm(const_cast<char*>(term), fd, &error) != OK) return error != 1;
  char* cup = tigetstr(const_cast<char*>("cup"));
  bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1) && *cup != '\0' &&
                     tigetflag(const_cast<char*>("hc")) <= 0;
  del_curterm(cur_term);
  set_curterm(previous);
  return addressable;
}

int EscapeDelayMs(const char* escdelay) {
  if (escdelay == nullptr || *escdelay == '\0') return kDefaultEscapeDelayMs;
  long value = 0;
  for (const char* p = escdelay; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return kDefaultEscapeDelayMs;
    if (value <= kMaxEscapeDelayMs) value = value * 10 + (*p - '0');
  }
  return value > kMaxEscapeDelayMs ? kMaxEscapeDelayMs : static_cast<int>(value);
}

}  // namespace platform::terminal
