// The console: the 80x25 screen in video memory, the cursor and the current
// attribute, the write rules, line input and the keyboard with the two-code
// scheme for extended keys.
#include <cstring>

#include "platform/dos.h"
#include "platform/state.h"

namespace platform {

std::uint8_t* ConsoleCell(PcState& s, int col, int row) {
  return s.vram.data() + s.active_page * 4096 + (row * kColumns + col) * 2;
}

void ConsoleNewLine(PcState& s, std::uint8_t scroll_attr) {
  if (++s.cursor_row >= kRows) {
    s.cursor_row = kRows - 1;
    ConsoleScrollUp(s, scroll_attr);
  }
}

namespace {

// Text-file driver of the console output: every byte goes to the screen at
// once, so the transfer and the flush routine are the same.
std::uint16_t CrtWrite(TextFile& t) {
  auto& s = *static_cast<PcState*>(t.user_data);
  CheckBreak(s);
  for (std::uint16_t i = 0; i < t.buf_pos; ++i) ConsolePut(s, t.buf_ptr[i]);
  t.buf_pos = 0;
  ConsoleChanged(s);
  return 0;
}

void EchoErase(PcState& s) {
  ConsolePut(s, 8);
  ConsolePut(s, ' ');
  ConsolePut(s, 8);
}

// Text-file driver of the console input: reads one edited line into the
// buffer, at most 126 characters and the CR LF.
std::uint16_t CrtRead(TextFile& t) {
  auto& s = *static_cast<PcState*>(t.user_data);
  std::uint16_t n = 0;
  for (;;) {
    std::uint8_t c = s.pc.ReadKey();
    if (c == 0) {  // an extended key: its scan code is dropped
      s.pc.ReadKey();
      continue;
    }
    if (c == 13) break;
    if (c == 8) {
      if (n > 0) {
        --n;
        EchoErase(s);
        ConsoleChanged(s);
      }
    } else if (c == 27) {
      for (; n > 0; --n) EchoErase(s);
      ConsoleChanged(s);
    } else if (c >= 32 && c != 127 && n < t.buf_size - 2) {
      t.buf_ptr[n++] = c;
      ConsolePut(s, c);
      ConsoleChanged(s);
    }
  }
  ConsolePut(s, 13);
  ConsolePut(s, 10);
  ConsoleChanged(s);
  t.buf_ptr[n++] = 13;
  t.buf_ptr[n++] = 10;
  t.buf_pos = 0;
  t.buf_end = n;
  return 0;
}

std::uint16_t CrtNoOp(TextFile&) { return 0; }

std::uint16_t CrtOpen(TextFile& t) {
  if (t.mode == FileMode::Input) {
    t.in_out_func = CrtRead;
    t.flush_func = CrtNoOp;
  } else {
    t.mode = FileMode::Output;
    t.in_out_func = CrtWrite;
    t.flush_func = CrtWrite;
  }
  t.close_func = CrtNoOp;
  return 0;
}

}  // namespace

void ConsoleScrollUp(PcState& s, std::uint8_t attr) {
  std::uint8_t* top = ConsoleCell(s, 0, 0);
  std::memmove(top, top + kColumns * 2, (kRows - 1) * kColumns * 2);
  for (int c = 0; c < kColumns; ++c) {
    std::uint8_t* cell = ConsoleCell(s, c, kRows - 1);
    cell[0] = ' ';
    cell[1] = attr;
  }
}

void ConsolePut(PcState& s, std::uint8_t c) {
  switch (c) {
    case 7:
      s.host.Beep();
      return;
    case 8:
      if (s.cursor_col > 0) --s.cursor_col;
      return;
    case 10:
      ConsoleNewLine(s, s.text_attr);
      return;
    case 13:
      s.cursor_col = 0;
      return;
    default: {
      std::uint8_t* cell = ConsoleCell(s, s.cursor_col, s.cursor_row);
      cell[0] = c;
      cell[1] = s.text_attr;
      if (++s.cursor_col >= kColumns) {
        s.cursor_col = 0;
        ConsoleNewLine(s, s.text_attr);
      }
    }
  }
}

void ConsoleChanged(PcState& s) { s.host.Changed(s.pc.View(), s.keyboard); }

// Ctrl-Break is acted on at the next console write or key read: "^C" and a
// line end, and the program ends with exit code 255, the screen untouched.
void CheckBreak(PcState& s) {
  if (!s.keyboard.BreakRequested()) return;
  s.keyboard.ClearBreak();
  s.keyboard.Clear();
  s.saved_scan = -1;
  for (char c : std::string_view("^C\r\n")) ConsolePut(s, static_cast<std::uint8_t>(c));
  s.host.Present(s.pc.View());
  throw HaltSignal{255};
}

void AssignCrt(PcState& s, TextFile& t) {
  BindTextFile(s, t, CrtOpen);
  t.name.fill(0);
}

// ---- Pc console operations --------------------------------------------------

void Pc::ClrScr() {
  auto& s = *state_;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      std::uint8_t* cell = ConsoleCell(s, c, r);
      cell[0] = ' ';
      cell[1] = s.text_attr;
    }
  s.cursor_col = s.cursor_row = 0;
  ConsoleChanged(s);
}

void Pc::GotoXY(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  state_->cursor_col = column - 1;
  state_->cursor_row = row - 1;
}

int Pc::WhereX() const { return state_->cursor_col + 1; }
int Pc::WhereY() const { return state_->cursor_row + 1; }

void Pc::TextColor(std::uint8_t color) {
  state_->text_attr = static_cast<std::uint8_t>((state_->text_attr & 0x70) | (color & 0x0F));
}

void Pc::TextBackground(std::uint8_t color) {
  state_->text_attr = static_cast<std::uint8_t>((state_->text_attr & 0x8F) | ((color & 0x07) << 4));
}

std::uint8_t Pc::TextAttr() const { return state_->text_attr; }
void Pc::SetTextAttr(std::uint8_t attr) { state_->text_attr = attr; }

bool Pc::KeyPressed() {
  auto& s = *state_;
  if (s.saved_scan >= 0) return true;
  s.host.Present(View());
  s.host.Poll(s.keyboard);
  return !s.keyboard.Empty();
}

std::uint8_t Pc::ReadKey() {
  auto& s = *state_;
  if (s.saved_scan >= 0) {
    auto scan = static_cast<std::uint8_t>(s.saved_scan);
    s.saved_scan = -1;
    return scan;
  }
  CheckBreak(s);
  if (s.keyboard.Empty()) {
    s.host.Present(View());
    while (s.keyboard.Empty() && !s.keyboard.BreakRequested()) s.host.WaitForInput(s.keyboard);
  }
  CheckBreak(s);
  KeyStroke k = s.keyboard.Pop();
  if (k.ascii == 0) s.saved_scan = k.scan;
  return k.ascii;
}

void Pc::Delay(std::uint32_t ms) {
  auto& s = *state_;
  s.host.Present(View());
  s.host.Sleep(ms, s.keyboard);
}

TextFile& Pc::Output() { return state_->output; }
TextFile& Pc::Input() { return state_->input; }

void Pc::Write(std::string_view text, int width, Site site) { Write(Output(), text, width, site); }
void Pc::Write(char c, int width, Site site) { Write(Output(), c, width, site); }
void Pc::Write(std::int32_t value, int width, Site site) { Write(Output(), value, width, site); }
void Pc::WriteLn(Site site) { WriteLn(Output(), site); }
void Pc::WriteLn(std::string_view text, Site site) {
  Write(Output(), text, 0, site);
  WriteLn(Output(), site);
}

ScreenView Pc::View() const {
  const auto& s = *state_;
  ScreenView v;
  v.cells = s.vram.data() + s.active_page * 4096;
  v.cursor_column = s.cursor_col;
  v.cursor_row = s.cursor_row;
  std::uint8_t start = s.cursor_shape >> 8;
  v.cursor_visible = (start & 0x20) == 0 && (start & 0x1F) < 16;
  v.cursor_shape = s.crtc_cursor;
  v.font = &s.font;
  v.standard_glyph = &s.standard_glyph;
  return v;
}

Keyboard& Pc::keyboard() { return state_->keyboard; }
std::uint8_t* Pc::VideoMemory() { return state_->vram.data(); }

}  // namespace platform
