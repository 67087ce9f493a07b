// Text files: a 128-byte buffer, a driver of four routines, lines ending in
// CR LF and byte 26 ending the text.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/runtime/state.h"

namespace platform {
namespace {

constexpr std::uint16_t kNotBound = 102;
constexpr std::uint16_t kNotOpen = 103;
constexpr std::uint16_t kNotOpenForInput = 104;
constexpr std::uint16_t kNotOpenForOutput = 105;
constexpr std::uint16_t kBadNumber = 106;
constexpr std::uint16_t kWriteShort = 101;
constexpr std::uint8_t kCtrlZ = 26;
constexpr int kEnd = -1;

PcState& Owner(TextFile& t) { return *static_cast<PcState*>(t.user_data); }

std::string NameOf(const TextFile& t) { return std::string(t.name.data(), strnlen(t.name.data(), t.name.size())); }

// ---- The default driver: DOS handles -----------------------------------------

std::uint16_t FileRead(TextFile& t) {
  std::uint16_t got = 0;
  std::uint16_t e = dos::Read(Owner(t), static_cast<std::uint16_t>(t.handle), t.buf_ptr, t.buf_size, got);
  t.buf_pos = 0;
  t.buf_end = e ? 0 : got;
  return e;
}

std::uint16_t FileWrite(TextFile& t) {
  std::uint16_t written = 0;
  std::uint16_t e = 0;
  if (t.buf_pos > 0) {
    e = dos::Write(Owner(t), static_cast<std::uint16_t>(t.handle), t.buf_ptr, t.buf_pos, written);
    if (!e && written != t.buf_pos) {
      e = kWriteShort;  // disk full
      dos::NoteHandleFailure(Owner(t), static_cast<std::uint16_t>(t.handle),
                             {.operation = FileOperation::Write, .error = e, .wanted = t.buf_pos, .done = written});
    }
  }
  t.buf_pos = 0;
  return e;
}

std::uint16_t FileNoOp(TextFile&) { return 0; }

std::uint16_t FileClose(TextFile& t) {
  std::uint16_t e = 0;
  if (t.handle >= kFirstFileHandle) e = dos::Close(Owner(t), static_cast<std::uint16_t>(t.handle));
  t.handle = -1;
  return e;
}

// Appending starts at the first Ctrl-Z of the file's last 128 bytes, or at
// its end.
std::uint16_t SeekTextEnd(PcState& s, std::uint16_t handle) {
  std::int64_t size = 0;
  if (std::uint16_t e = dos::Seek(s, handle, 0, 2, size)) return e;
  if (size == 0) return 0;
  std::int64_t block = size > 128 ? size - 128 : 0;
  std::int64_t pos = 0;
  if (std::uint16_t e = dos::Seek(s, handle, block, 0, pos)) return e;
  std::uint8_t buf[128];
  std::uint16_t got = 0;
  if (std::uint16_t e = dos::Read(s, handle, buf, 128, got)) return e;
  std::int64_t end = block;
  for (std::uint16_t i = 0; i < got && buf[i] != kCtrlZ; ++i) ++end;
  return dos::Seek(s, handle, end, 0, pos);
}

std::uint16_t FileOpen(TextFile& t) {
  PcState& s = Owner(t);
  std::string name = NameOf(t);
  std::uint16_t handle = 0;
  std::uint16_t e = 0;
  if (t.mode == FileMode::Input) {
    if (name.empty()) handle = 0;
    else e = dos::Open(s, name, 0, handle);
  } else if (t.mode == FileMode::Output) {
    if (name.empty()) handle = 1;
    else e = dos::Create(s, name, handle);
  } else {  // append
    if (name.empty()) {
      handle = 1;
    } else {
      e = dos::Open(s, name, 2, handle);
      if (!e) e = SeekTextEnd(s, handle);
    }
    t.mode = FileMode::Output;
  }
  if (e) return e;
  t.handle = static_cast<std::int16_t>(handle);
  t.close_func = FileClose;
  if (t.mode == FileMode::Input) {
    t.in_out_func = FileRead;
    t.flush_func = FileNoOp;
  } else {
    t.in_out_func = FileWrite;
    // Output to a device goes out after every write.
    t.flush_func = dos::IsDevice(s, handle) ? FileWrite : FileNoOp;
  }
  return 0;
}

// ---- Reading ----------------------------------------------------------------

// The next byte without taking it; kEnd at the end of the file.
int Peek(PcState& s, TextFile& t) {
  if (t.buf_pos >= t.buf_end) {
    std::uint16_t e = t.in_out_func ? t.in_out_func(t) : 0;
    if (e) {
      if (!s.io_result) s.io_result = e;
      return kEnd;
    }
    if (t.buf_end > t.buf_size) t.buf_end = t.buf_size;
    if (t.buf_pos >= t.buf_end) return kEnd;
  }
  return t.buf_ptr[t.buf_pos];
}

bool EndOfText(int c) { return c == kEnd || c == kCtrlZ; }

bool BeginRead(PcState& s, TextFile& t) {
  if (s.io_result) return false;
  if (t.mode == FileMode::Input) return true;
  s.io_result = t.mode == FileMode::Unbound ? kNotBound : kNotOpenForInput;
  return false;
}

bool BeginWrite(PcState& s, TextFile& t) {
  if (s.io_result) return false;
  if (t.mode == FileMode::Output) return true;
  s.io_result = t.mode == FileMode::Unbound ? kNotBound : kNotOpenForOutput;
  return false;
}

// The end of a read or write statement.
void EndStatement(PcState& s, TextFile& t) {
  if (s.io_result || !t.flush_func) return;
  if (std::uint16_t e = t.flush_func(t)) s.io_result = e;
}

void PutByte(PcState& s, TextFile& t, std::uint8_t c) {
  if (s.io_result) return;
  t.buf_ptr[t.buf_pos++] = c;
  if (t.buf_pos >= t.buf_size) {
    if (std::uint16_t e = t.in_out_func(t)) s.io_result = e;
  }
}

void PutPadded(PcState& s, TextFile& t, std::string_view text, int width) {
  for (int i = static_cast<int>(text.size()); i < width; ++i) PutByte(s, t, ' ');
  for (char c : text) PutByte(s, t, static_cast<std::uint8_t>(c));
}

// A number as the run-time reads it: blanks, an optional sign, then decimal
// digits or "$" and hexadecimal digits, nothing after them, within 32 bits.
bool ParseNumber(std::string_view text, std::int32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i >= text.size()) return false;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * (hex ? 16 : 10) + d;
    if (v > (hex ? 0xFFFFFFFFll : 0x80000000ll)) return false;
  }
  if (hex) {
    // Hexadecimal takes all 32 bits, and a sign negates them modulo 2^32:
    // -$80000000 is the smallest number, -$FFFFFFFF is 1.
    auto bits = static_cast<std::uint32_t>(v);
    if (negative) bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
  }
  if (negative) v = -v;
  if (v > 0x7FFFFFFFll || v < -0x80000000ll) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

void BindTextFile(PcState& s, TextFile& t, TextRoutine open) {
  t.handle = -1;
  t.mode = FileMode::Closed;
  t.buf_size = TextFile::kBufferSize;
  t.buf_pos = t.buf_end = 0;
  t.buf_ptr = t.buffer.data();
  t.open_func = open;
  t.in_out_func = t.flush_func = t.close_func = nullptr;
  t.user_data = &s;
}

void AssignDefaultDriver(PcState& s, TextFile& t) { BindTextFile(s, t, FileOpen); }

bool Val(std::string_view text, std::int32_t& value) { return ParseNumber(text, value); }

void Pc::Assign(TextFile& t, std::string_view name) {
  AssignDefaultDriver(*state_, t);
  t.name.fill(0);
  std::memcpy(t.name.data(), name.data(), std::min<std::size_t>(name.size(), t.name.size() - 1));
}

namespace {
void OpenText(PcState& s, TextFile& t, FileMode mode) {
  if (s.io_result) return;
  if (t.mode == FileMode::Unbound) {
    s.io_result = kNotBound;
    return;
  }
  if (t.mode == FileMode::Input || t.mode == FileMode::Output) {
    if (t.mode == FileMode::Output && t.in_out_func) t.in_out_func(t);
    if (t.close_func) t.close_func(t);
    t.mode = FileMode::Closed;
  }
  if (t.mode != FileMode::Closed) {
    s.io_result = kNotBound;
    return;
  }
  t.mode = mode;
  t.buf_pos = t.buf_end = 0;
  std::uint16_t e = t.open_func ? t.open_func(t) : kNotBound;
  if (e) {
    t.mode = FileMode::Closed;
    s.io_result = e;
  }
}
}  // namespace

void Pc::Reset(TextFile& t, Site site) {
  OpenText(*state_, t, FileMode::Input);
  AfterIo(site);
}

void Pc::Rewrite(TextFile& t, Site site) {
  OpenText(*state_, t, FileMode::Output);
  AfterIo(site);
}

void Pc::Append(TextFile& t, Site site) {
  OpenText(*state_, t, FileMode::InOut);
  AfterIo(site);
}

void Pc::Close(TextFile& t, Site site) {
  auto& s = *state_;
  if (!s.io_result) {
    if (t.mode == FileMode::Input || t.mode == FileMode::Output) {
      std::uint16_t e = 0;
      if (t.mode == FileMode::Output && t.in_out_func) e = t.in_out_func(t);
      std::uint16_t c = t.close_func ? t.close_func(t) : 0;
      if (!e) e = c;
      t.mode = FileMode::Closed;
      if (e) s.io_result = e;
    } else {
      s.io_result = t.mode == FileMode::Unbound ? kNotBound : kNotOpen;
    }
  }
  AfterIo(site);
}

std::uint8_t Pc::ReadChar(TextFile& t, Site site) {
  auto& s = *state_;
  std::uint8_t result = kCtrlZ;
  if (BeginRead(s, t)) {
    int c = Peek(s, t);
    if (!EndOfText(c)) {
      result = static_cast<std::uint8_t>(c);
      ++t.buf_pos;
    }
    EndStatement(s, t);
  }
  AfterIo(site);
  return result;
}

std::size_t Pc::ReadText(TextFile& t, char* dest, std::size_t capacity, Site site) {
  auto& s = *state_;
  std::size_t n = 0;
  if (BeginRead(s, t)) {
    while (n < capacity) {
      int c = Peek(s, t);
      if (EndOfText(c) || c == 13 || c == 10) break;
      dest[n++] = static_cast<char>(c);
      ++t.buf_pos;
    }
    EndStatement(s, t);
  }
  AfterIo(site);
  return n;
}

std::int32_t Pc::ReadInteger(TextFile& t, Site site) {
  auto& s = *state_;
  std::int32_t value = 0;
  if (BeginRead(s, t)) {
    int c = Peek(s, t);
    while (!EndOfText(c) && c <= ' ') {
      ++t.buf_pos;
      c = Peek(s, t);
    }
    if (!EndOfText(c)) {
      // The token is read whole; one longer than the reader keeps is no
      // number, rather than the number of its first characters.
      constexpr std::size_t kMaxToken = 64;
      std::string token;
      bool overlong = false;
      while (!EndOfText(c) && c > ' ') {
        if (token.size() < kMaxToken) token.push_back(static_cast<char>(c));
        else overlong = true;
        ++t.buf_pos;
        c = Peek(s, t);
      }
      if (!s.io_result && (overlong || !ParseNumber(token, value))) {
        value = 0;
        s.io_result = kBadNumber;
        if (t.handle >= 0)
          dos::NoteHandleFailure(s, static_cast<std::uint16_t>(t.handle),
                                 {.operation = FileOperation::Read, .error = kBadNumber});
      }
    }
    EndStatement(s, t);
  }
  AfterIo(site);
  return value;
}

void Pc::ReadLn(TextFile& t, Site site) {
  auto& s = *state_;
  if (BeginRead(s, t)) {
    for (;;) {
      int c = Peek(s, t);
      if (EndOfText(c)) break;
      ++t.buf_pos;
      if (c == 10) break;
      if (c == 13) {
        if (Peek(s, t) == 10) ++t.buf_pos;
        break;
      }
    }
    EndStatement(s, t);
  }
  AfterIo(site);
}

bool Pc::Eof(TextFile& t, Site site) {
  auto& s = *state_;
  bool end = true;
  if (BeginRead(s, t)) end = EndOfText(Peek(s, t));
  AfterIo(site);
  return end;
}

void Pc::Write(TextFile& t, std::string_view text, int width, Site site) {
  auto& s = *state_;
  if (BeginWrite(s, t)) {
    PutPadded(s, t, text, width);
    EndStatement(s, t);
  }
  AfterIo(site);
}

void Pc::Write(TextFile& t, char c, int width, Site site) { Write(t, std::string_view(&c, 1), width, site); }

void Pc::Write(TextFile& t, std::int32_t value, int width, Site site) {
  Write(t, std::string_view(std::to_string(value)), width, site);
}

void Pc::WriteLn(TextFile& t, Site site) { Write(t, std::string_view("\r\n"), 0, site); }

}  // namespace platform
