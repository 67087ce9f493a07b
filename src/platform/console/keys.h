// Terminal key sequences to the PC's keystrokes. Decoding is a pure function
// of the bytes read and of the timeouts the caller reports: the decoder has no
// clock of its own, so the same table serves the terminal and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/host.h"

namespace platform {

struct DecodedKey {
  // Stop: Ctrl-Z, job control. Redraw: Ctrl-L, the whole screen drawn anew.
  // Both are the host's business: no key of the PC.
  enum class Kind { Key, Break, Stop, Redraw };
  Kind kind = Kind::Key;
  KeyStroke key{};
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// Which kind of terminal the bytes come from: the key table depends on it.
enum class KeyTable {
  // xterm and the terminals that follow it: text in UTF-8, 7Fh is Backspace.
  kXterm,
  // A BBS terminal (ANSI.SYS, SyncTERM, a DOS terminal program): text in code
  // page 437 (every byte 80h and above is a character), 7Fh is Delete,
  // SyncTERM's own codes for End, PgUp, PgDn and Insert (ESC [ K, V, U, @),
  // and DoorWay's NUL and the PC's scan code for every key without a
  // character. A NUL with nothing after it (telnet's filler after a CR, or
  // Ctrl-@, which no screen takes) is dropped.
  kAnsiBbs,
};

class KeyDecoder {
 public:
  // How long a caller waits for the rest of a sequence (a lone ESC is Esc).
  static constexpr int kSequenceTimeoutMs = 25;

  explicit KeyDecoder(KeyTable table = KeyTable::kXterm) : table_(table) {}

  // Takes one byte from the terminal; appends the keys it completes.
  void Feed(std::uint8_t byte, std::vector<DecodedKey>& out);
  // True while bytes of an unfinished sequence are held.
  bool Pending() const { return !held_.empty(); }
  // No byte came within the timeout: what is held is taken as typed.
  void Timeout(std::vector<DecodedKey>& out);

 private:
  bool Bbs() const { return table_ == KeyTable::kAnsiBbs; }
  static void Emit(KeyStroke k, std::vector<DecodedKey>& out);
  void FeedFresh(std::uint8_t byte, std::vector<DecodedKey>& out);
  void FeedDoorWay(std::uint8_t byte, std::vector<DecodedKey>& out);
  void FeedUtf8(std::uint8_t byte, std::size_t utf8_start, std::vector<DecodedKey>& out);
  void FeedAfterEsc(std::uint8_t byte, std::vector<DecodedKey>& out);
  void FeedSequence(std::uint8_t byte, std::vector<DecodedKey>& out);
  KeyTable table_;
  std::string held_;
};

// How xterm sends a key that has no character: ESC [ X (cursor keys),
// ESC O X (F1-F4) or ESC [ n ~ (the rest), each with a modifier parameter
// (1, plus 1 for Shift, 2 for Alt, 4 for Ctrl) when one is held. Hosts whose
// keys come as key events (the window, the Win32 console) say them this way,
// so that the one decoder above turns every key into the PC's codes.
enum class XtermForm { kCsiLetter, kSs3Letter, kTilde };
std::string XtermKeyBytes(XtermForm form, int code, int modifier);

// Decodes a whole byte string, the timeout applied at its end.
std::vector<DecodedKey> DecodeKeys(const std::string& bytes, KeyTable table = KeyTable::kXterm);

// What the keys taken asked of the host itself.
struct HostRequests {
  bool stop = false;    // Ctrl-Z
  bool redraw = false;  // Ctrl-L
};

// Moves decoded keys into the 15-key buffer while it has room: a break is
// requested, keys are pushed, and those that do not fit wait in `decoded`
// (a paste is not lost; only a flood of more than 4096 is cut).
HostRequests DeliverKeys(std::vector<DecodedKey>& decoded, Keyboard& keyboard);

}  // namespace platform
