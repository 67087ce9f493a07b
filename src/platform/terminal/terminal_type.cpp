#include "platform/terminal/terminal_type.h"

#include <stdexcept>
#include <string>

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

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<ConsoleCharset> CharsetNamed(std::string_view name) {
  if (SameLetters(name, "utf-8") || SameLetters(name, "utf8")) return ConsoleCharset::kUtf8;
  if (SameLetters(name, "cp437")) return ConsoleCharset::kCp437;
  return std::nullopt;
}

Output ChooseOutput(std::string_view term, ConsoleCharset asked, const char* environment) {
  if (asked == ConsoleCharset::kDefault && environment != nullptr && *environment != '\0') {
    std::optional<ConsoleCharset> named = CharsetNamed(environment);
    if (!named)
      throw std::runtime_error(std::string("VARNEK_CHARSET is \"") + environment +
                               "\"; it takes utf-8 or cp437");
    asked = *named;
  }
  if (asked == ConsoleCharset::kDefault)
    asked = SameLetters(term, "syncterm") || SameLetters(term, "ansi-bbs") ? ConsoleCharset::kCp437
                                                                            : ConsoleCharset::kUtf8;
  return asked == ConsoleCharset::kCp437 ? Output::kAnsiBbs : Output::kTerminfo;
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
