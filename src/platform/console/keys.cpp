// Terminal bytes to PC keystrokes. Every multi-byte sequence is looked up in
// the one table below (a BBS terminal's few codes of its own first); single
// bytes go through the table of US keyboard scan codes. Modified forms
// (xterm's ESC [ 1 ; m X and ESC [ n ; m ~) are reduced to their plain
// sequence plus a modifier and then looked up in the same table. A BBS
// terminal's DoorWay keys (NUL and a scan code) need no table: the scan code
// is the PC's own.
#include "platform/console/keys.h"

#include <array>
#include <optional>
#include <string_view>

#include "platform/console/cp437.h"

namespace platform {
namespace {

constexpr std::uint8_t kSequenceEscape = 0x1B;  // begins a terminal's escape sequence
constexpr std::uint8_t kNul = 0x00;

// Scan code of the key that types each ASCII character on a US keyboard
// (0 where there is none). Letters share the scan code of both cases.
constexpr std::array<std::uint8_t, 128> kScanOfAscii = [] {
  std::array<std::uint8_t, 128> t{};
  constexpr std::string_view rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  constexpr std::string_view shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  constexpr std::uint8_t first[] = {0x02, 0x10, 0x1E, 0x2B};
  for (int r = 0; r < 4; ++r) {
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      t[static_cast<std::uint8_t>(rows[r][i])] = static_cast<std::uint8_t>(first[r] + i);
      t[static_cast<std::uint8_t>(shifted[r][i])] = static_cast<std::uint8_t>(first[r] + i);
    }
  }
  t[' '] = 0x39;
  return t;
}();

constexpr KeyStroke Ext(std::uint8_t scan) { return KeyStroke{0, scan}; }

// One terminal sequence and the PC keystrokes it stands for: plain, and with
// Shift, Ctrl or Alt held where the PC has a keystroke of its own for that
// (a zero entry means: the plain keystroke).
struct Sequence {
  std::string_view bytes;
  KeyStroke plain;
  KeyStroke shift{};
  KeyStroke ctrl{};
  KeyStroke alt{};
};

constexpr KeyStroke kNone{};

// F1-F12 with their Shift, Ctrl and Alt codes.
constexpr KeyStroke F(int n) { return Ext(static_cast<std::uint8_t>(n <= 10 ? 58 + n : 122 + n)); }
constexpr KeyStroke ShiftF(int n) { return Ext(static_cast<std::uint8_t>(n <= 10 ? 83 + n : 124 + n)); }
constexpr KeyStroke CtrlF(int n) { return Ext(static_cast<std::uint8_t>(n <= 10 ? 93 + n : 126 + n)); }
constexpr KeyStroke AltF(int n) { return Ext(static_cast<std::uint8_t>(n <= 10 ? 103 + n : 128 + n)); }

constexpr KeyStroke kHome = Ext(71), kUp = Ext(72), kPgUp = Ext(73), kLeft = Ext(75), kRight = Ext(77),
                    kEnd = Ext(79), kDown = Ext(80), kPgDn = Ext(81), kIns = Ext(82), kDel = Ext(83);
constexpr KeyStroke kCtrlHome = Ext(119), kCtrlEnd = Ext(117), kCtrlPgUp = Ext(132), kCtrlPgDn = Ext(118),
                    kCtrlLeft = Ext(115), kCtrlRight = Ext(116);

#define FKEY(seq, n) Sequence{seq, F(n), ShiftF(n), CtrlF(n), AltF(n)}

// Every escape sequence the decoder knows. Sequences with xterm modifiers are
// found here under their unmodified form.
constexpr Sequence kSequences[] = {
    // Cursor keys: CSI, SS3 (application mode) and the linux console.
    {"\x1b[A", kUp}, {"\x1bOA", kUp},
    {"\x1b[B", kDown}, {"\x1bOB", kDown},
    {"\x1b[C", kRight, kNone, kCtrlRight}, {"\x1bOC", kRight, kNone, kCtrlRight},
    {"\x1b[D", kLeft, kNone, kCtrlLeft}, {"\x1bOD", kLeft, kNone, kCtrlLeft},
    {"\x1b[H", kHome, kNone, kCtrlHome}, {"\x1bOH", kHome, kNone, kCtrlHome},
    {"\x1b[F", kEnd, kNone, kCtrlEnd}, {"\x1bOF", kEnd, kNone, kCtrlEnd},
    {"\x1b[1~", kHome, kNone, kCtrlHome}, {"\x1b[7~", kHome, kNone, kCtrlHome},
    {"\x1b[4~", kEnd, kNone, kCtrlEnd}, {"\x1b[8~", kEnd, kNone, kCtrlEnd},
    {"\x1b[2~", kIns}, {"\x1b[3~", kDel},
    {"\x1b[5~", kPgUp, kNone, kCtrlPgUp}, {"\x1b[6~", kPgDn, kNone, kCtrlPgDn},
    {"\x1b[Z", Ext(15)},           // Shift-Tab
    {"\x1bOM", KeyStroke{13, 0x1C}},  // keypad Enter in application mode
    // Function keys: SS3 and CSI forms (F1-F4), VT220 numbers, linux console.
    FKEY("\x1bOP", 1), FKEY("\x1bOQ", 2), FKEY("\x1bOR", 3), FKEY("\x1bOS", 4),
    FKEY("\x1b[P", 1), FKEY("\x1b[Q", 2), FKEY("\x1b[R", 3), FKEY("\x1b[S", 4),
    FKEY("\x1b[11~", 1), FKEY("\x1b[12~", 2), FKEY("\x1b[13~", 3), FKEY("\x1b[14~", 4),
    FKEY("\x1b[15~", 5), FKEY("\x1b[17~", 6), FKEY("\x1b[18~", 7), FKEY("\x1b[19~", 8),
    FKEY("\x1b[20~", 9), FKEY("\x1b[21~", 10), FKEY("\x1b[23~", 11), FKEY("\x1b[24~", 12),
    FKEY("\x1b[[A", 1), FKEY("\x1b[[B", 2), FKEY("\x1b[[C", 3), FKEY("\x1b[[D", 4), FKEY("\x1b[[E", 5),
};

#undef FKEY

// What a BBS terminal sends besides: SyncTERM's End, PgDn, PgUp and Insert,
// which are no keys of xterm's.
constexpr Sequence kAnsiBbsSequences[] = {
    {"\x1b[K", kEnd, kNone, kCtrlEnd},
    {"\x1b[U", kPgDn, kNone, kCtrlPgDn},
    {"\x1b[V", kPgUp, kNone, kCtrlPgUp},
    {"\x1b[@", kIns},
};

const Sequence* FindSequence(std::string_view bytes, bool bbs) {
  if (bbs)
    for (const Sequence& s : kAnsiBbsSequences)
      if (s.bytes == bytes) return &s;
  for (const Sequence& s : kSequences)
    if (s.bytes == bytes) return &s;
  return nullptr;
}

// The PC keystroke for a sequence under an xterm modifier parameter
// (1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8). Ctrl wins over Alt over Shift;
// a combination the PC has no code for gives the plain key.
KeyStroke WithModifier(const Sequence& s, int modifier) {
  int bits = modifier >= 1 ? modifier - 1 : 0;
  bool shift = bits & 1, alt = bits & (2 | 8), ctrl = bits & 4;
  if (ctrl && s.ctrl != kNone) return s.ctrl;
  if (alt && s.alt != kNone) return s.alt;
  if (shift && s.shift != kNone) return s.shift;
  return s.plain;
}

// The keystroke of one byte typed on its own (not after ESC).
DecodedKey SingleByte(std::uint8_t b) {
  switch (b) {
    case 3: return DecodedKey{DecodedKey::Kind::Break, {}};
    case 26: return DecodedKey{DecodedKey::Kind::Stop, {}};  // Ctrl-Z stops the job: no key of the PC
    case 12: return DecodedKey{DecodedKey::Kind::Redraw, {}};  // Ctrl-L redraws the screen: no key either
    case 8:
    case 127: return DecodedKey{DecodedKey::Kind::Key, {8, 0x0E}};
    case 9: return DecodedKey{DecodedKey::Kind::Key, {9, 0x0F}};
    case 13: return DecodedKey{DecodedKey::Kind::Key, {13, 0x1C}};
    case 27: return DecodedKey{DecodedKey::Kind::Key, {27, 0x01}};
    case 0: return DecodedKey{DecodedKey::Kind::Key, {0, 0x03}};  // Ctrl-@ (Ctrl-2)
    case 28: return DecodedKey{DecodedKey::Kind::Key, {28, 0x2B}};
    case 29: return DecodedKey{DecodedKey::Kind::Key, {29, 0x1B}};
    case 30: return DecodedKey{DecodedKey::Kind::Key, {30, 0x07}};
    case 31: return DecodedKey{DecodedKey::Kind::Key, {31, 0x0C}};
    default: break;
  }
  if (b >= 1 && b <= 26)  // Ctrl-letter: the letter's scan code
    return DecodedKey{DecodedKey::Kind::Key, {b, kScanOfAscii['a' + b - 1]}};
  return DecodedKey{DecodedKey::Kind::Key, {b, kScanOfAscii[b & 0x7F]}};
}

// Alt with a key, sent by the terminal as ESC and that key's byte.
std::optional<KeyStroke> AltOf(std::uint8_t b) {
  if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) return Ext(kScanOfAscii[b]);
  if (b >= '1' && b <= '9') return Ext(static_cast<std::uint8_t>(120 + (b - '1')));
  if (b == '0') return Ext(129);
  if (b == '-') return Ext(130);
  if (b == '=') return Ext(131);
  if (b == 13) return Ext(0x1C);          // Alt-Enter
  if (b == 127 || b == 8) return Ext(0x0E);  // Alt-Backspace
  if (b == 9) return Ext(0xA5);           // Alt-Tab
  return std::nullopt;
}

bool IsFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsParameter(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }  // parameters and intermediates

// Splits the parameter bytes of a CSI or SS3 sequence into the number before
// the first ';' and the modifier after it. False when they are not of the
// forms "", "n", "n;m" or "m" (SS3's old form).
bool SplitParameters(std::string_view params, std::string& first, int& modifier) {
  modifier = 1;
  first.clear();
  auto digits = [](std::string_view s) {
    if (s.empty() || s.size() > 3) return false;
    for (char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  };
  std::size_t semi = params.find(';');
  if (semi == std::string_view::npos) {
    if (params.empty()) return true;
    if (!digits(params)) return false;
    first = std::string(params);
    return true;
  }
  std::string_view a = params.substr(0, semi), m = params.substr(semi + 1);
  if (!digits(m) || (!a.empty() && !digits(a))) return false;
  first = std::string(a);
  modifier = 0;
  for (char c : m) modifier = modifier * 10 + (c - '0');
  return true;
}

// A complete sequence starting with ESC [ or ESC O: the key it stands for.
std::optional<KeyStroke> LookUp(std::string_view seq, bool bbs) {
  if (const Sequence* s = FindSequence(seq, bbs)) return s->plain;
  if (seq.size() < 3) return std::nullopt;
  std::string_view intro = seq.substr(0, 2);  // ESC [ or ESC O
  std::string_view params = seq.substr(2, seq.size() - 3);
  char final = seq.back();
  std::string first;
  int modifier = 1;
  if (!SplitParameters(params, first, modifier)) return std::nullopt;
  if (intro == "\x1bO" && params.find(';') == std::string_view::npos && !first.empty()) {
    modifier = std::stoi(first);  // old SS3 form: ESC O m X
    first.clear();
  }
  std::string plain(intro);
  if (final == '~') {
    if (first.empty()) return std::nullopt;
    plain += first;  // ESC [ n ; m ~ is ESC [ n ~ with a modifier
  } else if (!first.empty() && first != "1" && intro == "\x1b[") {
    return std::nullopt;  // ESC [ n X with n other than 1 names no key
  }
  plain += final;  // ESC [ 1 ; m X and ESC O m X are ESC [ X / ESC O X with a modifier
  const Sequence* s = FindSequence(plain, bbs);
  if (s == nullptr) return std::nullopt;
  return WithModifier(*s, modifier);
}

int Utf8Length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Longest sequence kept byte for byte; longer ones are dropped at their end.
constexpr std::size_t kMaxHeld = 32;

}  // namespace

void KeyDecoder::Feed(std::uint8_t byte, std::vector<DecodedKey>& out) {
  if (held_.empty()) {
    FeedFresh(byte, out);
    return;
  }
  const auto first = static_cast<std::uint8_t>(held_[0]);
  std::size_t utf8_start = first == kSequenceEscape ? 1 : 0;
  if (first == kNul) {
    FeedDoorWay(byte, out);
  } else if (!Bbs() && held_.size() > utf8_start &&
             Utf8Length(static_cast<std::uint8_t>(held_[utf8_start])) != 0) {
    FeedUtf8(byte, utf8_start, out);
  } else if (held_.size() == 1) {
    FeedAfterEsc(byte, out);
  } else {
    FeedSequence(byte, out);
  }
}

void KeyDecoder::Emit(KeyStroke k, std::vector<DecodedKey>& out) {
  out.push_back(DecodedKey{DecodedKey::Kind::Key, k});
}

// A byte with nothing held: a key by itself, or the start of a sequence.
void KeyDecoder::FeedFresh(std::uint8_t byte, std::vector<DecodedKey>& out) {
  if (Bbs()) {
    if (byte == kSequenceEscape || byte == kNul) {
      held_.push_back(static_cast<char>(byte));
    } else if (byte >= 0x80) {
      Emit(KeyStroke{byte, 0}, out);  // a code page 437 character
    } else if (byte == 0x7F) {
      Emit(kDel, out);
    } else {
      out.push_back(SingleByte(byte));
    }
    return;
  }
  if (byte == kSequenceEscape || Utf8Length(byte) != 0) {
    held_.push_back(static_cast<char>(byte));
  } else if (byte < 0x80) {
    out.push_back(SingleByte(byte));
  }
  // Any other byte >= 0x80 (a stray continuation, an invalid lead) is dropped.
}

// DoorWay: NUL, then the PC's scan code of a key without a character.
void KeyDecoder::FeedDoorWay(std::uint8_t byte, std::vector<DecodedKey>& out) {
  held_.clear();
  if (byte != kNul) Emit(Ext(byte), out);  // no key has scan code 0
}

// A UTF-8 character, possibly after ESC (Alt with a non-ASCII key, which
// the PC does not have: dropped).
void KeyDecoder::FeedUtf8(std::uint8_t byte, std::size_t utf8_start, std::vector<DecodedKey>& out) {
  if ((byte & 0xC0) != 0x80) {  // not a continuation: the character is broken
    held_.clear();
    Feed(byte, out);
    return;
  }
  held_.push_back(static_cast<char>(byte));
  auto lead = static_cast<std::uint8_t>(held_[utf8_start]);
  int length = Utf8Length(lead);
  if (static_cast<int>(held_.size() - utf8_start) < length) return;
  char32_t ch = lead & (0x7F >> length);
  for (std::size_t i = utf8_start + 1; i < held_.size(); ++i)
    ch = (ch << 6) | (static_cast<std::uint8_t>(held_[i]) & 0x3F);
  bool after_esc = utf8_start == 1;
  held_.clear();
  // Overlong forms and surrogates are not characters.
  bool valid = !(length == 3 && (ch < 0x800 || (ch >= 0xD800 && ch <= 0xDFFF))) &&
               !(length == 4 && (ch < 0x10000 || ch > 0x10FFFF));
  if (!valid || after_esc) return;
  // A glyph of a control code (the smiley, the note) would act as a control
  // key: only printable codes are typed.
  if (auto code = UnicodeToCp437(ch); code && *code >= 32 && *code != 127) Emit(KeyStroke{*code, 0}, out);
}

// The byte after a lone ESC.
void KeyDecoder::FeedAfterEsc(std::uint8_t byte, std::vector<DecodedKey>& out) {
  if (byte == kSequenceEscape || (Bbs() && byte == kNul)) {  // ESC ESC: the first is Esc, the second starts anew
    Emit(KeyStroke{27, 0x01}, out);
    held_.assign(1, static_cast<char>(byte));
    return;
  }
  if (byte == '[' || byte == 'O' || (!Bbs() && Utf8Length(byte) != 0)) {
    held_.push_back(static_cast<char>(byte));
    return;
  }
  held_.clear();
  if (auto alt = AltOf(byte)) {
    Emit(*alt, out);
  } else if (byte < 0x20) {
    Feed(byte, out);  // a control key after ESC (Ctrl-C among them) counts by itself
  }
  // ESC with any other character names no PC key: dropped.
}

// A byte of an escape sequence after ESC [ or ESC O.
void KeyDecoder::FeedSequence(std::uint8_t byte, std::vector<DecodedKey>& out) {
  if (byte == kSequenceEscape || byte < 0x20 || byte >= 0x80) {
    // The sequence broke off: drop it and take the byte afresh.
    held_.clear();
    Feed(byte, out);
    return;
  }
  bool ss3 = held_[1] == 'O';
  if (held_ == "\x1b[" && byte == '[') {  // ESC [ [ X: linux console F1-F5
    held_.push_back('[');
    return;
  }
  if (IsFinal(byte) || (ss3 && !IsParameter(byte))) {
    held_.push_back(static_cast<char>(byte));
    std::string seq;
    seq.swap(held_);
    if (seq.size() > kMaxHeld) return;  // overlong: dropped whole
    if (auto k = LookUp(seq, Bbs())) Emit(*k, out);
    return;  // unknown sequences are dropped whole
  }
  if (!IsParameter(byte)) {  // DEL inside a sequence
    held_.clear();
    return;
  }
  if (held_.size() <= kMaxHeld) {
    held_.push_back(static_cast<char>(byte));
  }  // else: keep waiting for the end of an overlong sequence, storing no more
}

void KeyDecoder::Timeout(std::vector<DecodedKey>& out) {
  if (held_ == "\x1b") {
    out.push_back(DecodedKey{DecodedKey::Kind::Key, {27, 0x01}});
  } else if (held_ == "\x1b[" || held_ == "\x1bO") {
    // ESC and '[' or 'O' with nothing after them: Alt with that key.
    out.push_back(DecodedKey{DecodedKey::Kind::Key, Ext(kScanOfAscii[static_cast<std::uint8_t>(held_[1])])});
  }
  // Anything else held is an unfinished sequence or character: dropped.
  held_.clear();
}

std::vector<DecodedKey> DecodeKeys(const std::string& bytes, KeyTable table) {
  KeyDecoder decoder(table);
  std::vector<DecodedKey> out;
  for (char c : bytes) decoder.Feed(static_cast<std::uint8_t>(c), out);
  if (decoder.Pending()) decoder.Timeout(out);
  return out;
}

HostRequests DeliverKeys(std::vector<DecodedKey>& decoded, Keyboard& keyboard) {
  constexpr std::size_t kMaxWaitingKeys = 4096;
  HostRequests requests;
  std::size_t taken = 0;
  for (; taken < decoded.size(); ++taken) {
    const DecodedKey& k = decoded[taken];
    if (k.kind == DecodedKey::Kind::Break) {
      keyboard.RequestBreak();
    } else if (k.kind == DecodedKey::Kind::Stop) {
      requests.stop = true;
    } else if (k.kind == DecodedKey::Kind::Redraw) {
      requests.redraw = true;
    } else if (keyboard.Full()) {
      break;
    } else {
      keyboard.Push(k.key);
    }
  }
  decoded.erase(decoded.begin(), decoded.begin() + static_cast<std::ptrdiff_t>(taken));
  if (decoded.size() > kMaxWaitingKeys) decoded.resize(kMaxWaitingKeys);
  return requests;
}

std::string XtermKeyBytes(XtermForm form, int code, int modifier) {
  const std::string parameter = modifier > 1 ? ";" + std::to_string(modifier) : "";
  switch (form) {
    case XtermForm::kCsiLetter:
      return std::string("\x1b[") + (modifier > 1 ? "1" + parameter : "") + static_cast<char>(code);
    case XtermForm::kSs3Letter:
      return modifier > 1 ? "\x1b[1" + parameter + static_cast<char>(code)
                          : std::string("\x1bO") + static_cast<char>(code);
    case XtermForm::kTilde:
      return "\x1b[" + std::to_string(code) + parameter + "~";
  }
  return {};
}

}  // namespace platform
