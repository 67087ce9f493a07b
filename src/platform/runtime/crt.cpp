// The console as the run-time has it: the Pc's console operations, and the
// text-file driver of the console's output and its line input.
#include "platform/runtime/state.h"

namespace platform {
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

void AssignCrt(PcState& s, TextFile& t) {
  BindTextFile(s, t, CrtOpen);
  t.name.fill(0);
}

// ---- Pc console operations --------------------------------------------------

void Pc::ClrScr() { ConsoleClear(*state_); }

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

bool Pc::KeyPressed() { return ConsoleKeyPressed(*state_); }

std::uint8_t Pc::ReadKey() { return ConsoleReadKey(*state_); }

void Pc::Delay(std::uint32_t ms) { ConsoleDelay(*state_, ms); }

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

ScreenView Pc::View() const { return ConsoleView(*state_); }

Keyboard& Pc::keyboard() { return state_->keyboard; }
std::uint8_t* Pc::VideoMemory() { return state_->vram.data(); }

}  // namespace platform
