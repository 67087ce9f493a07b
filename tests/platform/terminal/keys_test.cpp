#include "platform/console/keys.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace platform {
namespace {

DecodedKey K(int ascii, int scan) {
  return DecodedKey{DecodedKey::Kind::Key,
                    KeyStroke{static_cast<std::uint8_t>(ascii), static_cast<std::uint8_t>(scan)}};
}
DecodedKey X(int scan) { return K(0, scan); }
const DecodedKey kBreak{DecodedKey::Kind::Break, {}};
const DecodedKey kStop{DecodedKey::Kind::Stop, {}};
const DecodedKey kRedraw{DecodedKey::Kind::Redraw, {}};

std::string Show(const std::string& bytes) {
  std::ostringstream s;
  for (unsigned char c : bytes) {
    if (c == 0x1B) s << "ESC ";
    else if (c >= 0x21 && c < 0x7F) s << c << ' ';
    else s << "\\x" << std::hex << std::setw(2) << std::setfill('0') << int(c) << std::dec << ' ';
  }
  return s.str();
}

std::string Show(const std::vector<DecodedKey>& keys) {
  std::ostringstream s;
  for (const DecodedKey& k : keys) {
    if (k.kind == DecodedKey::Kind::Break) s << "Break ";
    else if (k.kind == DecodedKey::Kind::Stop) s << "Stop ";
    else if (k.kind == DecodedKey::Kind::Redraw) s << "Redraw ";
    else s << int(k.key.ascii) << '/' << int(k.key.scan) << ' ';
  }
  return s.str();
}

struct Case {
  std::string bytes;
  std::vector<DecodedKey> keys;
};

void ExpectDecodes(const std::vector<Case>& cases, KeyTable table = KeyTable::kXterm) {
  for (const Case& c : cases) {
    std::vector<DecodedKey> got = DecodeKeys(c.bytes, table);
    EXPECT_EQ(got, c.keys) << "bytes: " << Show(c.bytes) << "\n got: " << Show(got)
                           << "\n want: " << Show(c.keys);
  }
}

TEST(KeyDecoderTest, SingleBytesAreThePcKeysWithTheirScanCodes) {
  ExpectDecodes({
      {"a", {K('a', 0x1E)}},
      {"A", {K('A', 0x1E)}},
      {"z", {K('z', 0x2C)}},
      {"1", {K('1', 0x02)}},
      {"0", {K('0', 0x0B)}},
      {" ", {K(' ', 0x39)}},
      {"~", {K('~', 0x29)}},
      {"?", {K('?', 0x35)}},
      {"\r", {K(13, 0x1C)}},
      {"\x7f", {K(8, 0x0E)}},
      {"\b", {K(8, 0x0E)}},
      {"\t", {K(9, 0x0F)}},
      {"\x01", {K(1, 0x1E)}},   // Ctrl-A
      {"\x04", {K(4, 0x20)}},   // Ctrl-D
      {"\x11", {K(17, 0x10)}},  // Ctrl-Q
      {"\x1a", {kStop}},       // Ctrl-Z stops the job: no key
      {"\x0c", {kRedraw}},     // Ctrl-L redraws the screen: no key either
      {"a\x0c" "b", {K('a', 0x1E), kRedraw, K('b', 0x30)}},
      {"\x03", {kBreak}},       // Ctrl-C is Ctrl-Break
      {"ab\r", {K('a', 0x1E), K('b', 0x30), K(13, 0x1C)}},
  });
}

TEST(KeyDecoderTest, EscapeAloneAndTwice) {
  ExpectDecodes({
      {"\x1b", {K(27, 0x01)}},
      {"\x1b\x1b", {K(27, 0x01), K(27, 0x01)}},
      {"\x1b\x1b[A", {K(27, 0x01), X(72)}},
      {"\x1b\x03", {kBreak}},  // Ctrl-C right after ESC still breaks
      {"\x1b\x0c", {kRedraw}},  // and Ctrl-L still redraws
      {"\x1b[", {X(0x1A)}},    // ESC [ with nothing after it: Alt-[
      {"\x1bO", {X(0x18)}},    // ESC O with nothing after it: Alt-O
  });
}

TEST(KeyDecoderTest, AltLettersAndDigits) {
  ExpectDecodes({
      {"\x1b" "d", {X(32)}},
      {"\x1b" "D", {X(32)}},
      {"\x1bq", {X(16)}},
      {"\x1bm", {X(50)}},
      {"\x1bx", {X(45)}},
      {"\x1b" "1", {X(120)}},
      {"\x1b" "9", {X(128)}},
      {"\x1b" "0", {X(129)}},
      {"\x1b\r", {X(0x1C)}},
      {"\x1b!", {}},  // no PC key: dropped, not typed
  });
}

TEST(KeyDecoderTest, CursorAndEditingKeysInEveryForm) {
  ExpectDecodes({
      {"\x1b[A", {X(72)}}, {"\x1bOA", {X(72)}},
      {"\x1b[B", {X(80)}}, {"\x1bOB", {X(80)}},
      {"\x1b[C", {X(77)}}, {"\x1bOC", {X(77)}},
      {"\x1b[D", {X(75)}}, {"\x1bOD", {X(75)}},
      {"\x1b[H", {X(71)}}, {"\x1bOH", {X(71)}}, {"\x1b[1~", {X(71)}}, {"\x1b[7~", {X(71)}},
      {"\x1b[F", {X(79)}}, {"\x1bOF", {X(79)}}, {"\x1b[4~", {X(79)}}, {"\x1b[8~", {X(79)}},
      {"\x1b[2~", {X(82)}}, {"\x1b[3~", {X(83)}},
      {"\x1b[5~", {X(73)}}, {"\x1b[6~", {X(81)}},
      {"\x1b[Z", {X(15)}},
      {"\x1bOM", {K(13, 0x1C)}},
  });
}

TEST(KeyDecoderTest, FunctionKeysInEveryForm) {
  ExpectDecodes({
      {"\x1bOP", {X(59)}}, {"\x1bOQ", {X(60)}}, {"\x1bOR", {X(61)}}, {"\x1bOS", {X(62)}},
      {"\x1b[11~", {X(59)}}, {"\x1b[12~", {X(60)}}, {"\x1b[13~", {X(61)}}, {"\x1b[14~", {X(62)}},
      {"\x1b[15~", {X(63)}}, {"\x1b[17~", {X(64)}}, {"\x1b[18~", {X(65)}}, {"\x1b[19~", {X(66)}},
      {"\x1b[20~", {X(67)}}, {"\x1b[21~", {X(68)}}, {"\x1b[23~", {X(133)}}, {"\x1b[24~", {X(134)}},
      {"\x1b[[A", {X(59)}}, {"\x1b[[B", {X(60)}}, {"\x1b[[C", {X(61)}}, {"\x1b[[D", {X(62)}},
      {"\x1b[[E", {X(63)}},
  });
}

TEST(KeyDecoderTest, ModifiersGiveThePcVariantOrThePlainKey) {
  ExpectDecodes({
      {"\x1b[1;5H", {X(119)}},   // Ctrl-Home
      {"\x1b[1;5F", {X(117)}},   // Ctrl-End
      {"\x1b[5;5~", {X(132)}},   // Ctrl-PgUp
      {"\x1b[6;5~", {X(118)}},   // Ctrl-PgDn
      {"\x1b[1;5D", {X(115)}},   // Ctrl-Left
      {"\x1b[1;5C", {X(116)}},   // Ctrl-Right
      {"\x1b[1;7H", {X(119)}},   // Ctrl-Alt-Home: Ctrl wins
      {"\x1b[1;2P", {X(84)}},    // Shift-F1
      {"\x1b[15;2~", {X(88)}},   // Shift-F5
      {"\x1b[21;2~", {X(93)}},   // Shift-F10
      {"\x1b[1;5P", {X(94)}},    // Ctrl-F1
      {"\x1b[21;5~", {X(103)}},  // Ctrl-F10
      {"\x1b[1;3Q", {X(105)}},   // Alt-F2
      {"\x1b[21;3~", {X(113)}},  // Alt-F10
      {"\x1b[23;2~", {X(135)}},  // Shift-F11
      {"\x1b[24;5~", {X(138)}},  // Ctrl-F12
      {"\x1bO5P", {X(94)}},      // old SS3 form of Ctrl-F1
      {"\x1bO2A", {X(72)}},      // Shift-Up: the PC has none, so Up
      {"\x1b[1;2A", {X(72)}},
      {"\x1b[1;3B", {X(80)}},    // Alt-Down: Down
      {"\x1b[3;5~", {X(83)}},    // Ctrl-Del: Del
      {"\x1b[2;2~", {X(82)}},    // Shift-Ins: Ins
  });
}

TEST(KeyDecoderTest, UnknownAndBrokenSequencesAreDroppedWhole) {
  ExpectDecodes({
      {"\x1b[99~", {}},
      {"\x1b[99~x", {K('x', 0x2D)}},
      {"\x1b[?1;2c", {}},    // a terminal's answer
      {"\x1b[3;5;7~", {}},
      {"\x1b[2A", {}},       // no key has a count
      {"\x1b[E", {}},        // keypad 5
      {"\x1bOj", {}},
      {"\x1b[~", {}},
      {"\x1b[1;5", {}},      // unfinished, then the timeout
      {"\x1b[1\x03", {kBreak}},     // broken off by Ctrl-C: that still counts
      {"\x1b[1\x1b[A", {X(72)}},    // broken off by a new sequence
      {"\x1b[" + std::string(40, '1') + "~a", {K('a', 0x1E)}},  // overlong
  });
}

TEST(KeyDecoderTest, Utf8CharactersBecomeTheirCodePageCode) {
  ExpectDecodes({
      {"\xc3\xa9", {K(130, 0)}},      // é
      {"\xc3\xbc", {K(129, 0)}},      // ü
      {"\xc3\x85", {K(143, 0)}},      // Å
      {"\xe2\x96\x91", {K(176, 0)}},  // ░
      {"\xce\xa9", {K(234, 0)}},      // Ω
      {"\xc3\xa9" "a", {K(130, 0), K('a', 0x1E)}},
      {"\xe2\x82\xac", {}},           // € is not in the code page
      {"\xe2\x98\xba", {}},           // ☺ would be Ctrl-A: not typed
      {"\xf0\x9f\x98\x80", {}},       // an emoji
      {"\xff", {}},
      {"\xa9", {}},                   // a stray continuation byte
      {"\xc3" "a", {K('a', 0x1E)}},   // a broken character
      {"\xc3", {}},                   // cut off by the timeout
      {"\xe0\x80\xaf", {}},           // overlong form of '/'
      {"\x1b\xc3\xa9", {}},           // Alt with a non-ASCII key
  });
}

TEST(KeyDecoderTest, SequencesSplitAcrossReadsAndTimeouts) {
  KeyDecoder d;
  std::vector<DecodedKey> out;
  for (unsigned char c : std::string("\x1b[1;5")) {
    d.Feed(c, out);
    EXPECT_TRUE(d.Pending());
  }
  d.Feed('H', out);
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(out, (std::vector<DecodedKey>{X(119)}));

  // ESC, then the timeout, then "[A" typed later: Esc, '[' and 'A'.
  out.clear();
  d.Feed(0x1B, out);
  EXPECT_TRUE(out.empty());
  d.Timeout(out);
  EXPECT_FALSE(d.Pending());
  d.Feed('[', out);
  d.Feed('A', out);
  EXPECT_EQ(out, (std::vector<DecodedKey>{K(27, 1), K('[', 0x1A), K('A', 0x1E)}));

  // A timeout with nothing held gives nothing.
  out.clear();
  d.Timeout(out);
  EXPECT_TRUE(out.empty());

  // A UTF-8 character split across reads.
  d.Feed(0xC3, out);
  EXPECT_TRUE(d.Pending());
  d.Feed(0xA9, out);
  EXPECT_EQ(out, (std::vector<DecodedKey>{K(130, 0)}));
}

// Whatever a terminal sends as ESC [ parameters final, no printable
// character and no control key comes out of it: at most one extended key.
TEST(KeyDecoderTest, NoEscapeSequenceLeaksTypedCharacters) {
  const char* params[] = {"", "1", "2", "9", "1;2", "1;5", "5;9", "99", "?", "1;2;3", ">0", "200", "=255"};
  for (KeyTable table : {KeyTable::kXterm, KeyTable::kAnsiBbs}) {
    for (const char* intro : {"\x1b[", "\x1bO", "\x1b[["}) {
      for (const char* p : params) {
        for (int final = 0x40; final <= 0x7E; ++final) {
          std::string bytes = std::string(intro) + p + static_cast<char>(final);
          std::vector<DecodedKey> got = DecodeKeys(bytes, table);
          ASSERT_LE(got.size(), 1u) << Show(bytes) << " gave " << Show(got);
          if (!got.empty() && got[0].key.ascii != 0) {
            EXPECT_EQ(got[0], K(13, 0x1C)) << Show(bytes);  // only keypad Enter has a character
          }
        }
      }
    }
  }
}

// ---- A BBS terminal (SyncTERM, ANSI.SYS, a DOS terminal program) ------------

std::string Nul(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Every key the program takes, as SyncTERM sends it in DoorWay mode (NUL and
// the PC's scan code for a key without a character), as a BBS terminal
// sends it without (ANSI.SYS's sequences, SyncTERM's own codes, ESC and a
// letter for Alt), and as the byte of a key with a character: the PC's code
// each time.
TEST(BbsKeyDecoderTest, EveryKeyTheProgramTakesInEachForm) {
  const struct {
    const char* key;
    std::string doorway;    // empty: the key has a character, sent as it is
    std::string sequence;   // without DoorWay
    DecodedKey want;
  } cases[] = {
      {"Up", Nul(0x48), "\x1b[A", X(72)},
      {"Down", Nul(0x50), "\x1b[B", X(80)},
      {"Left", Nul(0x4B), "\x1b[D", X(75)},
      {"Right", Nul(0x4D), "\x1b[C", X(77)},
      {"PgUp", Nul(0x49), "\x1b[V", X(73)},
      {"PgDn", Nul(0x51), "\x1b[U", X(81)},
      {"Home", Nul(0x47), "\x1b[H", X(71)},
      {"End", Nul(0x4F), "\x1b[K", X(79)},
      {"Insert", Nul(0x52), "\x1b[@", X(82)},
      {"Delete", Nul(0x53), "\x7f", X(83)},
      {"Alt-D", Nul(0x20), "\x1b" "d", X(32)},
      {"F1", Nul(0x3B), "\x1b[11~", X(59)},
      {"F1 (VT100's PF1)", Nul(0x3B), "\x1bOP", X(59)},
      {"F2", Nul(0x3C), "\x1b[12~", X(60)},
      {"F3", Nul(0x3D), "\x1b[13~", X(61)},
      {"F9", Nul(0x43), "\x1b[20~", X(67)},
      {"Shift-Tab", Nul(0x0F), "\x1b[Z", X(15)},
      {"Enter", "", "\r", K(13, 0x1C)},
      {"Esc", "", "\x1b", K(27, 0x01)},
      {"Backspace", "", "\b", K(8, 0x0E)},
      {"C", "", "c", K('c', 0x2E)},
      {"P", "", "P", K('P', 0x19)},
      {"S", "", "s", K('s', 0x1F)},
      {"a digit", "", "7", K('7', 0x08)},
      {"Ctrl-C", "", "\x03", kBreak},
      {"Ctrl-Z", "", "\x1a", kStop},
      {"Ctrl-L", "", "\x0c", kRedraw},
  };
  for (const auto& c : cases) {
    if (!c.doorway.empty()) {
      EXPECT_EQ(DecodeKeys(c.doorway, KeyTable::kAnsiBbs), std::vector<DecodedKey>{c.want})
          << c.key << " in DoorWay mode: " << Show(c.doorway);
    }
    EXPECT_EQ(DecodeKeys(c.sequence, KeyTable::kAnsiBbs), std::vector<DecodedKey>{c.want})
        << c.key << ": " << Show(c.sequence);
  }
}

// What a BBS terminal types is code page 437, not UTF-8; 7Fh is Delete
// there and Backspace for xterm; DoorWay's NUL and SyncTERM's own codes
// mean nothing to xterm's table.
TEST(BbsKeyDecoderTest, TheKeyTableDependsOnTheTerminal) {
  const struct {
    std::string bytes;
    std::vector<DecodedKey> bbs;
    std::vector<DecodedKey> xterm;
  } cases[] = {
      {"\x82", {K(130, 0)}, {}},                                       // é in code page 437
      {"\xe1\xff", {K(225, 0), K(255, 0)}, {}},                         // ß, the PC's blank
      {"\xc3\xa9", {K(0xC3, 0), K(0xA9, 0)}, {K(130, 0)}},               // UTF-8's é: two characters
      {"\x7f", {X(83)}, {K(8, 0x0E)}},                                  // Delete / Backspace
      {Nul(0x48), {X(72)}, {K(0, 0x03), K('H', 0x23)}},                  // DoorWay's Up
      {"\x1b[K", {X(79)}, {}},                                          // SyncTERM's End
      {"\x1b[V\x1b[U", {X(73), X(81)}, {}},                             // its PgUp, PgDn
      {"\x1b[1;5K", {X(117)}, {}},                                       // Ctrl-End
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeKeys(c.bytes, KeyTable::kAnsiBbs), c.bbs) << "BBS: " << Show(c.bytes);
    EXPECT_EQ(DecodeKeys(c.bytes, KeyTable::kXterm), c.xterm) << "xterm: " << Show(c.bytes);
  }
}

// DoorWay's two bytes may come in two reads, after an Esc or inside a
// sequence cut short; a NUL with nothing after it (telnet's filler after a
// CR) types nothing, and NUL NUL names no key.
TEST(BbsKeyDecoderTest, DoorWayPairsAcrossReadsAndTimeouts) {
  ExpectDecodes(
      {
          {"\x1b" + Nul(0x50), {K(27, 0x01), X(80)}},   // Esc, then Down at once
          {"\x1b[1" + Nul(0x50), {X(80)}},              // a sequence broken off by a DoorWay key
          {"\r" + std::string(1, '\0'), {K(13, 0x1C)}},  // telnet's CR NUL
          {std::string(2, '\0') + "x", {K('x', 0x2D)}},
          {"\x1b\x82", {}},                             // Alt with a character the PC has no Alt for
      },
      KeyTable::kAnsiBbs);
  KeyDecoder d(KeyTable::kAnsiBbs);
  std::vector<DecodedKey> out;
  d.Feed(0x00, out);
  EXPECT_TRUE(d.Pending());
  d.Feed(0x20, out);  // Alt-D's scan code in the next read
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(out, (std::vector<DecodedKey>{X(32)}));
  out.clear();
  d.Feed(0x00, out);
  d.Timeout(out);
  EXPECT_FALSE(d.Pending());
  d.Feed('d', out);
  EXPECT_EQ(out, (std::vector<DecodedKey>{K('d', 0x20)}));
}

}  // namespace
}  // namespace platform
