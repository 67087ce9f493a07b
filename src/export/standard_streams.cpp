#include "export/standard_streams.h"

#include <algorithm>

#include "platform/dos/dos_errors.h"

namespace varnek {

namespace {

constexpr std::uint8_t kDosInterrupt = 0x21;
constexpr std::uint8_t kWriteHandle = 0x40;
constexpr std::uint16_t kStandardOutput = 1;
constexpr std::uint16_t kStandardError = 2;

// DOS function 40h: 0 or the DOS error; `written` the bytes taken.
std::uint16_t WriteHandle(platform::Pc& pc, std::uint16_t handle, const char* bytes, std::uint16_t count,
                          std::uint16_t& written) {
  platform::Registers r;
  r.set_ah(kWriteHandle);
  r.bx = handle;
  r.cx = count;
  pc.Intr(kDosInterrupt, r, const_cast<char*>(bytes));  // DOS only reads it
  written = r.carry() ? 0 : r.ax;
  return r.carry() ? r.ax : 0;
}

platform::Pc& PcOf(platform::TextFile& file) { return *static_cast<platform::Pc*>(file.user_data); }

std::uint16_t ErrorWrite(platform::TextFile& file) {
  // Plain lines on the host: the CR of each line end is left out.
  char line[platform::TextFile::kBufferSize];
  std::uint16_t n = 0;
  for (std::uint16_t i = 0; i < file.buf_pos; ++i)
    if (file.buf_ptr[i] != '\r') line[n++] = static_cast<char>(file.buf_ptr[i]);
  std::uint16_t written = 0;
  if (n > 0) WriteHandle(PcOf(file), kStandardError, line, n, written);
  file.buf_pos = 0;
  return 0;
}

std::uint16_t ErrorClose(platform::TextFile& file) {
  file.buf_pos = 0;
  return 0;
}

std::uint16_t ErrorOpen(platform::TextFile& file) {
  file.mode = platform::FileMode::Output;
  file.handle = static_cast<std::int16_t>(kStandardError);
  file.in_out_func = ErrorWrite;
  file.flush_func = ErrorWrite;
  file.close_func = ErrorClose;
  return 0;
}

}  // namespace

bool StandardOutput::Write() {
  std::size_t done = 0;
  while (done < text_.size() && error_ == 0) {
    const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(text_.size() - done, 0xFFFF));
    std::uint16_t written = 0;
    error_ = WriteHandle(pc_, kStandardOutput, text_.data() + done, count, written);
    if (error_ == 0 && written < count) error_ = platform::doserr::kDiskFull;
    done += written;
  }
  text_.clear();
  return error_ == 0;
}

void AssignStandardError(platform::Pc& pc, platform::TextFile& file) {
  file.handle = -1;
  file.mode = platform::FileMode::Closed;
  file.buf_size = platform::TextFile::kBufferSize;
  file.buf_pos = file.buf_end = 0;
  file.buf_ptr = file.buffer.data();
  file.open_func = ErrorOpen;
  file.in_out_func = file.flush_func = file.close_func = nullptr;
  file.user_data = &pc;
  file.name.fill('\0');
  pc.Rewrite(file);
}

void SayError(platform::Pc& pc, platform::TextFile& error, std::string_view message, std::string_view command) {
  pc.IOResult();
  pc.Write(error, command);
  pc.Write(error, ": ");
  pc.Write(error, message);
  pc.WriteLn(error);
}

}  // namespace varnek
