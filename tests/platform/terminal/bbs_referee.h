// A BBS terminal as the tests judge it, from the rules such terminals
// (ANSI.SYS, SyncTERM) follow, not from any emulator's defaults:
//   - 80x25 cells, each a code page 437 byte and a PC attribute;
//   - the cursor moves to the next row as soon as column 80 is written, and a
//     write to the bottom-right cell scrolls the screen;
//   - only NUL, BEL, BS, HT, LF, CR and ESC act; every other byte is a glyph;
//   - ESC [ parameters final: H and f place the cursor, A B C D move it,
//     J clears (2: the whole screen, in the colours set, cursor home), K
//     clears to the end of the row, m sets the rendition (0, 1, 5, 7, 22, 25,
//     27, 30-37, 39, 40-47, 49), h and l set the modes ?25 (the cursor),
//     ?7 (wrap) and =255 (DoorWay).
// Anything else it meets (another sequence, a NUL, which in DoorWay mode
// would make the next byte a glyph) is a fault it notes: the host must send
// none of them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::referee {

class AnsiBbsTerminal {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  AnsiBbsTerminal() { Erase(0, kColumns * kRows); }

  void Feed(std::string_view bytes) {
    for (char c : bytes) Feed(static_cast<std::uint8_t>(c));
  }

  std::uint8_t Char(int row, int column) const { return cells_[Index(row, column)].ch; }
  std::uint8_t Attribute(int row, int column) const { return cells_[Index(row, column)].attribute; }
  bool cursor_visible() const { return cursor_visible_; }
  bool doorway() const { return doorway_; }
  int scrolls() const { return scrolls_; }
  int bells() const { return bells_; }
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attribute = 0x07;
  };

  static int Index(int row, int column) { return row * kColumns + column; }
  // ANSI numbers red 1 and blue 4, the PC blue 1 and red 4.
  static int SwapRedBlue(int c) { return (c & 2) | ((c & 1) << 2) | ((c & 4) >> 2); }

  std::uint8_t CurrentAttribute() const {
    int fg = SwapRedBlue(fg_) | (bold_ ? 8 : 0), bg = SwapRedBlue(bg_);
    if (reverse_) std::swap(fg, bg);
    return static_cast<std::uint8_t>(fg | (bg & 7) << 4 | (blink_ ? 0x80 : 0));
  }

  void Erase(int from, int to) {
    for (int i = from; i < to; ++i) cells_[i] = Cell{' ', CurrentAttribute()};
  }

  void NextRow() {
    if (++row_ < kRows) return;
    row_ = kRows - 1;
    ++scrolls_;
    for (int i = 0; i < kColumns * (kRows - 1); ++i) cells_[i] = cells_[i + kColumns];
    Erase(kColumns * (kRows - 1), kColumns * kRows);
  }

  void Glyph(std::uint8_t ch) {
    cells_[Index(row_, column_)] = Cell{ch, CurrentAttribute()};
    if (++column_ < kColumns) return;
    if (!wrap_) {
      column_ = kColumns - 1;
      return;
    }
    column_ = 0;  // at once, not at the next glyph
    NextRow();
  }

  void Fault(const std::string& what) {
    if (faults_.size() < 20) faults_.push_back(what);
  }

  void Feed(std::uint8_t b) {
    if (in_sequence_) {
      Sequence(b);
      return;
    }
    if (after_esc_) {
      after_esc_ = false;
      if (b == '[') {
        in_sequence_ = true;
        sequence_.clear();
      } else {
        Fault("ESC followed by byte " + std::to_string(b));
      }
      return;
    }
    switch (b) {
      case 0x00: Fault("a NUL was written"); return;
      case 0x07: ++bells_; return;
      case 0x08: if (column_ > 0) --column_; return;
      case 0x09: column_ = std::min(kColumns - 1, (column_ / 8 + 1) * 8); return;
      case 0x0A: NextRow(); return;
      case 0x0D: column_ = 0; return;
      case 0x1B: after_esc_ = true; return;
      default: Glyph(b);
    }
  }

  void Sequence(std::uint8_t b) {
    if (b >= 0x20 && b <= 0x3F) {
      if (sequence_.size() < 32) sequence_.push_back(static_cast<char>(b));
      return;
    }
    in_sequence_ = false;
    if (b < 0x40 || b > 0x7E) {
      Fault("a sequence broken by byte " + std::to_string(b));
      return;
    }
    Act(static_cast<char>(b));
  }

  // The numbers of the parameters (empty ones as 0); `mark` the leading ?, =.
  std::vector<int> Parameters(char& mark) const {
    std::string_view p = sequence_;
    mark = 0;
    if (!p.empty() && (p[0] == '?' || p[0] == '=')) {
      mark = p[0];
      p.remove_prefix(1);
    }
    std::vector<int> numbers{0};
    for (char c : p) {
      if (c == ';') numbers.push_back(0);
      else if (c >= '0' && c <= '9') numbers.back() = numbers.back() * 10 + (c - '0');
      else numbers.back() = -1;
    }
    return numbers;
  }

  void Act(char final) {
    char mark = 0;
    std::vector<int> n = Parameters(mark);
    const std::string what = "ESC [" + sequence_ + final;
    auto at_least_one = [](int v) { return v < 1 ? 1 : v; };
    if (mark != 0 && final != 'h' && final != 'l') return Fault("unknown " + what);
    switch (final) {
      case 'H':
      case 'f':
        row_ = std::min(kRows, at_least_one(n[0])) - 1;
        column_ = std::min(kColumns, at_least_one(n.size() > 1 ? n[1] : 1)) - 1;
        return;
      case 'A': row_ = std::max(0, row_ - at_least_one(n[0])); return;
      case 'B': row_ = std::min(kRows - 1, row_ + at_least_one(n[0])); return;
      case 'C': column_ = std::min(kColumns - 1, column_ + at_least_one(n[0])); return;
      case 'D': column_ = std::max(0, column_ - at_least_one(n[0])); return;
      case 'J':
        if (n[0] != 2) return Fault("unknown " + what);
        Erase(0, kColumns * kRows);
        row_ = column_ = 0;
        return;
      case 'K':
        if (n[0] != 0) return Fault("unknown " + what);
        Erase(Index(row_, column_), Index(row_, 0) + kColumns);
        return;
      case 'm':
        for (int p : n) Rendition(p, what);
        return;
      case 'h':
      case 'l': {
        const bool on = final == 'h';
        if (mark == '?' && n == std::vector<int>{25}) cursor_visible_ = on;
        else if (mark == '?' && n == std::vector<int>{7}) wrap_ = on;
        else if (mark == '=' && n == std::vector<int>{255}) doorway_ = on;
        else Fault("unknown " + what);
        return;
      }
      default: Fault("unknown " + what);
    }
  }

  void Rendition(int p, const std::string& what) {
    if (p == 0) {
      fg_ = 7;
      bg_ = 0;
      bold_ = blink_ = reverse_ = false;
    } else if (p == 1) {
      bold_ = true;
    } else if (p == 5) {
      blink_ = true;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p == 22) {
      bold_ = false;
    } else if (p == 25) {
      blink_ = false;
    } else if (p == 27) {
      reverse_ = false;
    } else if (p >= 30 && p <= 37) {
      fg_ = p - 30;
    } else if (p == 39) {
      fg_ = 7;
    } else if (p >= 40 && p <= 47) {
      bg_ = p - 40;
    } else if (p == 49) {
      bg_ = 0;
    } else {
      Fault("unknown rendition " + std::to_string(p) + " in " + what);
    }
  }

  std::array<Cell, kColumns * kRows> cells_{};
  int row_ = 0, column_ = 0;
  int fg_ = 7, bg_ = 0;
  bool bold_ = false, blink_ = false, reverse_ = false;
  bool cursor_visible_ = true, wrap_ = true, doorway_ = false;
  bool after_esc_ = false, in_sequence_ = false;
  std::string sequence_;
  int scrolls_ = 0, bells_ = 0;
  std::vector<std::string> faults_;
};

}  // namespace platform::referee
