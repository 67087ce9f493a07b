#include "platform/console/con_device.h"

#include <algorithm>
#include <vector>

#include "platform/console/console.h"

namespace platform {
namespace {

constexpr std::size_t kMaxSequence = 64;  // a longer one is dropped
// ANSI colour numbers (red first) to the PC's (blue first).
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::vector<int> Numbers(const std::string& params) {
  std::vector<int> out;
  int value = -1;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 9999);
    } else if (c == ';') {
      out.push_back(value);
      value = -1;
    }
  }
  out.push_back(value);
  return out;
}

int Arg(const std::vector<int>& n, std::size_t i, int fallback) {
  return i < n.size() && n[i] > 0 ? n[i] : fallback;
}

}  // namespace

void ConDevice::Write(ConsoleState& s, const std::uint8_t* bytes, std::size_t count) {
  CheckBreak(s);
  for (std::size_t i = 0; i < count; ++i) Put(s, bytes[i]);
  ConsoleChanged(s);
}

void ConDevice::Reset() {
  parse_ = Parse::Text;
  params_.clear();
  quoted_ = overlong_ = colours_set_ = false;
  attr_ = 0x07;
  wrap_ = true;
  saved_col_ = saved_row_ = 0;
}

std::uint8_t ConDevice::FillAttr(ConsoleState& s) const { return colours_set_ ? attr_ : s.text_attr; }

void ConDevice::Put(ConsoleState& s, std::uint8_t c) {
  ++steps_;
  switch (parse_) {
    case Parse::Escape:
      if (c == '[') {
        parse_ = Parse::Csi;
        params_.clear();
        quoted_ = overlong_ = false;
        return;
      }
      parse_ = Parse::Text;  // a lone ESC is dropped
      if (c == 27) {
        parse_ = Parse::Escape;
        return;
      }
      break;
    case Parse::Csi:
      if (c < 0x20) {
        parse_ = Parse::Text;  // a control byte ends a broken sequence and acts
        break;
      }
      if (c == '"') quoted_ = !quoted_;  // key reassignments quote their text
      if (!quoted_ && c >= 0x40 && c <= 0x7E) {
        parse_ = Parse::Text;
        if (!overlong_) Sequence(s, c);  // an overlong sequence is dropped whole
      } else if (params_.size() >= kMaxSequence) {
        overlong_ = true;  // kept no further, read on to its final byte
      } else {
        params_ += static_cast<char>(c);
      }
      return;
    case Parse::Text:
      break;
  }
  switch (c) {
    case 27:
      parse_ = Parse::Escape;
      return;
    case 7:
      s.host.Beep();
      return;
    case 8:
      if (s.cursor_col > 0) --s.cursor_col;
      return;
    case 9:
      // Blanks to the next tab stop (every eight columns; past the last
      // column, the start of the next row). At the last column with line
      // wrap off the cursor cannot move on: one blank, and the tab ends.
      for (;;) {
        const int before = s.cursor_col;
        Glyph(s, ' ');
        if (s.cursor_col == before || s.cursor_col % 8 == 0) break;
      }
      return;
    case 10:
      // A line feed also returns to column 1: templates saved on modern
      // systems end their lines with it alone, and CR LF lands the same.
      s.cursor_col = 0;
      ConsoleNewLine(s, colours_set_ ? attr_ : ConsoleCell(s, s.cursor_col, s.cursor_row)[1]);
      return;
    case 13:
      s.cursor_col = 0;
      return;
    default:
      Glyph(s, c);
  }
}

void ConDevice::Glyph(ConsoleState& s, std::uint8_t c) {
  ++steps_;
  std::uint8_t* cell = ConsoleCell(s, s.cursor_col, s.cursor_row);
  cell[0] = c;
  if (colours_set_) cell[1] = attr_;
  if (s.cursor_col < kColumns - 1) {
    ++s.cursor_col;
  } else if (wrap_) {
    s.cursor_col = 0;
    ConsoleNewLine(s, colours_set_ ? attr_ : cell[1]);
  }
}

void ConDevice::Erase(ConsoleState& s, int from_col, int from_row, int to_col, int to_row) {
  std::uint8_t attr = FillAttr(s);
  for (int r = from_row; r <= to_row; ++r)
    for (int c = (r == from_row ? from_col : 0); c <= (r == to_row ? to_col : kColumns - 1); ++c) {
      std::uint8_t* cell = ConsoleCell(s, c, r);
      cell[0] = ' ';
      cell[1] = attr;
      ++steps_;
    }
}

void ConDevice::Sequence(ConsoleState& s, std::uint8_t final) {
  bool private_mode = !params_.empty() && (params_[0] == '?' || params_[0] == '=');
  std::vector<int> n = Numbers(private_mode ? params_.substr(1) : params_);
  int& col = s.cursor_col;
  int& row = s.cursor_row;
  switch (final) {
    case 'H':
    case 'f':
      row = std::clamp(Arg(n, 0, 1), 1, kRows) - 1;
      col = std::clamp(Arg(n, 1, 1), 1, kColumns) - 1;
      break;
    case 'A': row = std::max(0, row - Arg(n, 0, 1)); break;
    case 'B': row = std::min(kRows - 1, row + Arg(n, 0, 1)); break;
    case 'C': col = std::min(kColumns - 1, col + Arg(n, 0, 1)); break;
    case 'D': col = std::max(0, col - Arg(n, 0, 1)); break;
    case 's':
      saved_col_ = col;
      saved_row_ = row;
      break;
    case 'u':
      col = saved_col_;
      row = saved_row_;
      break;
    case 'J': {
      int mode = n.empty() || n[0] < 0 ? 0 : n[0];
      if (mode == 2) {  // the whole screen, and the cursor home
        Erase(s, 0, 0, kColumns - 1, kRows - 1);
        col = row = 0;
      } else if (mode == 1) {
        Erase(s, 0, 0, col, row);
      } else {
        Erase(s, col, row, kColumns - 1, kRows - 1);
      }
      break;
    }
    case 'K': {
      int mode = n.empty() || n[0] < 0 ? 0 : n[0];
      if (mode == 2) Erase(s, 0, row, kColumns - 1, row);
      else if (mode == 1) Erase(s, 0, row, col, row);
      else Erase(s, col, row, kColumns - 1, row);
      break;
    }
    case 'm':
      SelectGraphics(s);
      break;
    case 'h':
    case 'l':
      // Line wrap on and off; other modes (screen modes) are not changed by
      // a template.
      if (private_mode && Arg(n, 0, 0) == 7) wrap_ = final == 'h';
      break;
    default:
      // Key reassignment, status reports and the rest are not acted on: a
      // template shows text, it never types keys or changes the keyboard.
      break;
  }
}

void ConDevice::SelectGraphics(ConsoleState& s) {
  (void)s;
  std::vector<int> n = Numbers(params_);
  if (!colours_set_) {
    colours_set_ = true;
    attr_ = 0x07;
  }
  for (int v : n) {
    if (v < 0) v = 0;
    std::uint8_t fg = attr_ & 0x0F, bg = (attr_ >> 4) & 0x07, blink = attr_ & 0x80;
    if (v == 0) {
      attr_ = 0x07;
      continue;
    }
    if (v == 1) fg |= 0x08;
    else if (v == 22) fg &= 0x07;
    else if (v == 5 || v == 6) blink = 0x80;
    else if (v == 25) blink = 0;
    else if (v == 7) {
      std::uint8_t old = fg;
      fg = bg;
      bg = old & 0x07;
    }
    else if (v == 8) fg = bg;
    else if (v >= 30 && v <= 37) fg = static_cast<std::uint8_t>((fg & 0x08) | kAnsiToPc[v - 30]);
    else if (v == 39) fg = static_cast<std::uint8_t>((fg & 0x08) | 7);
    else if (v >= 40 && v <= 47) bg = kAnsiToPc[v - 40];
    else if (v == 49) bg = 0;
    else if (v >= 90 && v <= 97) fg = static_cast<std::uint8_t>(0x08 | kAnsiToPc[v - 90]);
    else if (v >= 100 && v <= 107) bg = kAnsiToPc[v - 100];
    attr_ = static_cast<std::uint8_t>(blink | (bg << 4) | fg);
  }
}

}  // namespace platform
