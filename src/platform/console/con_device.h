// The DOS console device "CON", with the ANSI console driver installed:
// what is written through DOS (standard output, a text file bound to "CON")
// reaches the screen as that driver puts it there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct ConsoleState;

class ConDevice {
 public:
  // Writes bytes at the cursor. CR, LF (which also returns to column 1, so
  // that lines ended by LF alone show as drawn), tab, backspace and bell act; the
  // ANSI sequences of BBS screens act (cursor movement and position, save and
  // restore, erase display and line, colours, line wrap); other characters are
  // written keeping the cell's colours until a colour sequence sets them.
  // Nothing reaches the host as a control sequence. A Ctrl-Break waiting
  // is acted on first, as at every console write. Each byte ends within a
  // bounded number of steps, whatever the mode: every cursor move stops at
  // the screen's edges, and an overlong sequence is dropped whole, up to its
  // final byte.
  void Write(ConsoleState& s, const std::uint8_t* bytes, std::size_t count);
  // Back to the state the device starts in: the cells' own colours, line
  // wrap on, no sequence half read, the saved cursor at the top left. Each
  // open of the device starts so, so that what one text written through it
  // left set does not change the next.
  void Reset();
  // The work done so far: bytes taken and cells written. No byte costs more
  // than one screen of cells and a little more.
  std::uint64_t Steps() const { return steps_; }

 private:
  void Put(ConsoleState& s, std::uint8_t c);
  void Glyph(ConsoleState& s, std::uint8_t c);
  void Sequence(ConsoleState& s, std::uint8_t final);
  void SelectGraphics(ConsoleState& s);
  void Erase(ConsoleState& s, int from_col, int from_row, int to_col, int to_row);
  std::uint8_t FillAttr(ConsoleState& s) const;

  enum class Parse { Text, Escape, Csi };
  Parse parse_ = Parse::Text;
  std::string params_;
  bool quoted_ = false;
  bool overlong_ = false;  // the sequence outgrew kMaxSequence: dropped at its end
  bool colours_set_ = false;  // a colour sequence has set attr_
  std::uint8_t attr_ = 0x07;
  bool wrap_ = true;
  int saved_col_ = 0;
  int saved_row_ = 0;
  std::uint64_t steps_ = 0;
};

}  // namespace platform
