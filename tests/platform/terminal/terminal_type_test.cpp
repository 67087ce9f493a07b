// What the terminal type and the user's settings decide: which terminals are
// refused, which glyphs are sent, how long Esc waits. The Linux console's
// glyphs are checked against the Unicode table of its default font, the
// font the build reads for the PC's ROM font.
#include "platform/terminal/terminal_type.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/terminal/render.h"

namespace platform::terminal {
namespace {

TEST(TerminalTypeTest, OnlyTerminalsThatPlaceTheCursorAreTaken) {
  int fd = ::open("/dev/null", O_RDWR);
  ASSERT_GE(fd, 0);
  const struct {
    const char* term;
    bool taken;
  } cases[] = {
      {"xterm-256color", true}, {"linux", true},  {"tmux-256color", true}, {"vt100", true},
      {"dumb", false},          // no cursor addressing
      {"lpr", false},           // a hard-copy terminal (a printer)
      {"no-such-terminal", true},  // left to the terminal's opening, which names it
  };
  for (const auto& c : cases) EXPECT_EQ(CanAddressCursor(c.term, fd), c.taken) << c.term;
  ::close(fd);
}

TEST(TerminalTypeTest, TheLinuxConsoleGetsItsFontsGlyphs) {
  const struct {
    const char* term;
    GlyphSet set;
  } cases[] = {
      {"linux", GlyphSet::kLinuxConsole},  {"linux-16color", GlyphSet::kLinuxConsole},
      {"xterm-256color", GlyphSet::kUnicode}, {"linuxish", GlyphSet::kUnicode},
      {"screen.linux", GlyphSet::kUnicode},   {"", GlyphSet::kUnicode},
  };
  for (const auto& c : cases) EXPECT_EQ(GlyphSetFor(c.term), c.set) << c.term;
}

// Code page 437 and the built-in description for the BBS terminals' own
// types, or wherever --charset or VARNEK_CHARSET asks for it; terminfo and
// UTF-8 for every other terminal and wherever UTF-8 is asked for.
TEST(TerminalTypeTest, TheOutputByTerminalTypeOptionAndEnvironment) {
  using C = ConsoleCharset;
  const struct {
    const char* term;
    C asked;
    const char* environment;
    Output want;
  } cases[] = {
      {"syncterm", C::kDefault, nullptr, Output::kAnsiBbs},
      {"ansi-bbs", C::kDefault, nullptr, Output::kAnsiBbs},
      {"SyncTERM", C::kDefault, nullptr, Output::kAnsiBbs},  // as telnet may spell it
      {"ANSI-BBS", C::kDefault, "", Output::kAnsiBbs},        // an empty variable is no variable
      {"xterm-256color", C::kDefault, nullptr, Output::kTerminfo},
      {"ansi", C::kDefault, nullptr, Output::kTerminfo},
      {"syncterm-x", C::kDefault, nullptr, Output::kTerminfo},
      {"", C::kDefault, nullptr, Output::kTerminfo},
      {"xterm", C::kCp437, nullptr, Output::kAnsiBbs},
      {"", C::kCp437, nullptr, Output::kAnsiBbs},              // a serial line with no TERM
      {"vt100", C::kDefault, "cp437", Output::kAnsiBbs},
      {"vt100", C::kDefault, "CP437", Output::kAnsiBbs},
      {"syncterm", C::kUtf8, nullptr, Output::kTerminfo},
      {"syncterm", C::kDefault, "utf-8", Output::kTerminfo},
      {"syncterm", C::kDefault, "UTF8", Output::kTerminfo},
      {"syncterm", C::kUtf8, "cp437", Output::kTerminfo},      // the option wins
      {"xterm", C::kCp437, "utf-8", Output::kAnsiBbs},
      {"xterm", C::kUtf8, "latin1", Output::kTerminfo},        // a bad variable the option overrides
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseOutput(c.term, c.asked, c.environment), c.want)
        << "TERM=" << c.term << " asked " << int(c.asked) << " VARNEK_CHARSET=" << (c.environment ? c.environment : "");
}

TEST(TerminalTypeTest, AVarnekCharsetThatNamesNoCharsetIsRefusedByName) {
  for (const char* value : {"latin1", "utf-16", "437", " cp437"}) {
    try {
      ChooseOutput("xterm", ConsoleCharset::kDefault, value);
      ADD_FAILURE() << value << " was taken";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("VARNEK_CHARSET is \"") + value + "\"; it takes utf-8 or cp437");
    }
  }
}

TEST(TerminalTypeTest, EscDelayFromTheEnvironment) {
  const struct {
    const char* value;
    int ms;
  } cases[] = {
      {nullptr, 25}, {"", 25},     {"100", 100},   {"0", 0},        {"10000", 10000},
      {"10001", 10000}, {"99999999999999999999", 10000}, {"-5", 25}, {"12ms", 25}, {" 50", 25},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeDelayMs(c.value), c.ms) << (c.value ? c.value : "(unset)");
}

// The Unicode characters a PSF font (version 1 or 2) has glyphs for, from
// its Unicode table.
std::set<char32_t> FontCharacters(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<char32_t> chars;
  auto u32 = [&](std::size_t at) {
    return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 |
           std::uint32_t(d[at + 3]) << 24;
  };
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {  // PSF1: 16-bit entries, 0xFFFF ends a glyph's
    if (!(d[2] & 0x02)) return chars;                   // no Unicode table
    std::size_t glyphs = (d[2] & 0x01) ? 512 : 256;
    for (std::size_t at = 4 + glyphs * d[3]; at + 1 < d.size(); at += 2) {
      char32_t u = d[at] | d[at + 1] << 8;
      if (u != 0xFFFF && u != 0xFFFE) chars.insert(u);
    }
  } else if (d.size() >= 32 && u32(0) == 0x864AB572) {  // PSF2: UTF-8, 0xFF ends a glyph's
    if (!(u32(12) & 1)) return chars;
    for (std::size_t at = u32(8) + std::size_t{u32(16)} * u32(20); at < d.size();) {
      unsigned char b = d[at];
      if (b == 0xFF || b == 0xFE) {
        ++at;
        continue;
      }
      int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      char32_t u = length == 1 ? b : b & (0x7F >> length);
      for (int i = 1; i < length && at + i < d.size(); ++i) u = u << 6 | (d[at + i] & 0x3F);
      chars.insert(u);
      at += static_cast<std::size_t>(length);
    }
  }
  return chars;
}

// Every character Varnek can send to the Linux console, with the standard
// font loaded and with the custom one, is one the console's font draws.
TEST(TerminalTypeTest, EveryGlyphSentToTheLinuxConsoleIsInItsFont) {
  std::set<char32_t> font = FontCharacters(VARNEK_CONSOLE_FONT);
  ASSERT_GT(font.size(), 256u) << "no Unicode table in " << VARNEK_CONSOLE_FONT;
  for (int code = 0; code < 256; ++code) {
    for (bool standard : {true, false}) {
      char32_t glyph = GlyphFor(static_cast<std::uint8_t>(code), standard, GlyphSet::kLinuxConsole);
      EXPECT_TRUE(font.count(glyph)) << "code " << code << (standard ? "" : " (custom font)") << ": U+"
                                     << std::hex << static_cast<std::uint32_t>(glyph);
    }
  }
  // The marker's four frames stay four different glyphs.
  std::set<char32_t> frames;
  for (int code = 167; code <= 170; ++code)
    frames.insert(GlyphFor(static_cast<std::uint8_t>(code), false, GlyphSet::kLinuxConsole));
  EXPECT_EQ(frames.size(), 4u);
  // Elsewhere the finer look-alikes stay.
  EXPECT_EQ(GlyphFor(168, false, GlyphSet::kUnicode), U'\u25E6');
}

}  // namespace
}  // namespace platform::terminal
