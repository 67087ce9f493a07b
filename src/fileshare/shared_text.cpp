#include "fileshare/shared_text.h"

#include <algorithm>

namespace fileshare {

namespace {

constexpr std::uint16_t kNotOpen = 102;

DosLayer& LayerOf(platform::TextFile& file) { return *static_cast<DosLayer*>(file.user_data); }

std::string_view NameOf(const platform::TextFile& file) {
  auto limit = file.name.begin() + static_cast<std::ptrdiff_t>(DosLayer::kNameLength);
  auto end = std::find(file.name.begin(), limit, '\0');
  return {file.name.data(), static_cast<std::size_t>(end - file.name.begin())};
}

}  // namespace

void AssignShared(DosLayer& layer, platform::TextFile& file, std::string_view name) {
  name = name.substr(0, std::min(name.size(), DosLayer::kNameLength));
  file.handle = -1;
  file.mode = platform::FileMode::Closed;
  file.buf_size = platform::TextFile::kBufferSize;
  file.buf_ptr = file.buffer.data();
  file.open_func = SharedOpen;
  file.user_data = &layer;
  file.name.fill('\0');
  std::copy(name.begin(), name.end(), file.name.begin());
}

std::uint16_t SharedOpen(platform::TextFile& file) {
  DosLayer& layer = LayerOf(file);
  file.close_func = SharedClose;
  file.flush_func = SharedFlush;
  std::string_view name = NameOf(file);
  bool opened_existing = false;  // through DosOpen, which may make no attempt
  switch (file.mode) {
    case platform::FileMode::Input:
      file.handle = layer.DosOpen(name, 0);
      opened_existing = true;
      file.in_out_func = SharedInput;
      break;
    case platform::FileMode::Output:
      file.handle = layer.DosCreate(name);
      file.in_out_func = SharedOutput;
      break;
    case platform::FileMode::InOut:
      if (layer.DosFileExists(name)) {
        file.handle = layer.DosOpen(name, 2);
        opened_existing = true;
        if (file.handle != -1) layer.SeekAppendPoint(file.handle);
      } else {
        file.handle = layer.DosCreate(name);
      }
      file.mode = platform::FileMode::Output;
      file.in_out_func = SharedOutput;
      break;
    default:
      return kNotOpen;
  }
  file.buf_pos = 0;
  file.buf_end = 0;
  if (file.handle != -1) return 0;
  std::uint16_t result = layer.DosRegs.ax;
  // An open that made no attempt (a retry count below 1) leaves AX as some
  // earlier call left it, which may be 0 or a handle: it must still fail.
  if ((opened_existing && layer.RetryCount < 1) || result == 0) result = DosLayer::kFailed;
  return result;
}

std::uint16_t SharedInput(platform::TextFile& file) {
  std::int32_t n = LayerOf(file).DosRead(file.handle, file.buf_ptr, platform::TextFile::kBufferSize);
  file.buf_pos = 0;
  if (n < 0) {
    // The layer has shown why; the read fails rather than pass for the end
    // of the text.
    file.buf_end = 0;
    return DosLayer::kFailed;
  }
  file.buf_end = static_cast<std::uint16_t>(n);
  return 0;
}

std::uint16_t SharedOutput(platform::TextFile& file) {
  LayerOf(file).DosWrite(file.handle, file.buf_ptr, file.buf_pos);
  file.buf_pos = 0;
  file.buf_end = 0;
  return 0;
}

std::uint16_t SharedFlush(platform::TextFile&) { return 0; }

std::uint16_t SharedClose(platform::TextFile& file) {
  LayerOf(file).DosClose(file.handle);
  file.buf_pos = 0;
  file.buf_end = 0;
  return 0;
}

}  // namespace fileshare
