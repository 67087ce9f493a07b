// The inside of one PC: what the console, the run-time, DOS and the BIOS keep.
// Only the platform's own modules include this.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/con_device.h"
#include "platform/names.h"
#include "platform/pc.h"
#include "platform/background.h"
#include "platform/strided.h"

namespace platform {

inline constexpr int kVideoBytes = 65536;
inline constexpr int kMaxHandles = 255;
inline constexpr int kFirstFileHandle = 5;
// The cursor of text mode 3 on a VGA after a mode set: lines 13 and 14 of
// the 16-line cell, the underline, while the BIOS reports the shape 0607h
// (the underline of the CGA's 8-line cell).
inline constexpr std::uint16_t kModeCursorLines = 0x0D0E;

struct OpenHandle {
  bool used = false;
  int fd = -1;          // host descriptor; -1 for devices
  Device device = Device::None;
  std::string host_path;
  bool writable = true;       // opened with write access
  // A standard handle on one of the host's streams (a pipe, a terminal, a
  // file): read and written in order, never at a position.
  bool stream = false;
  std::int64_t position = 0;  // the file pointer, kept here: reads and writes are positioned
  // Reads that step through the file by a fixed stride (a record's first
  // bytes, record after record) are read ahead, many at once.
  std::int64_t last_read = -1;
  std::int64_t stride = 0;
  StridedWindow strided;
  // Small reads one after the other (a record file scanned from the start)
  // are served from one read ahead.
  std::vector<char> read_ahead;
  std::int64_t read_ahead_at = 0;
  std::int64_t sequential_end = -1;
  // Small writes one after the other are gathered and written together.
  std::vector<char> write_behind;
  std::int64_t write_behind_at = 0;
  // Where writing to disk was last started: a long copy is written out while
  // it is made, so that committing it at the end costs little.
  std::int64_t writeback_from = 0;
  std::int64_t flushed_from = 0;        // where a flush on the background thread was last asked for
  Background* background = nullptr;     // the PC's
};

struct PcState {
  PcState(Pc& owner, Host& h, RunOptions o) : pc(owner), host(h), options(std::move(o)) {}

  Pc& pc;
  Host& host;
  RunOptions options;
  std::string cwd;
  std::map<std::string, std::string> env;

  // Video memory and the console.
  std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(kVideoBytes);
  int cursor_col = 0;
  int cursor_row = 0;
  std::uint8_t text_attr = 0x07;
  std::uint8_t active_page = 0;
  std::uint16_t cursor_shape = 0x0607;  // as the BIOS keeps it (function 03h reads it back)
  // The cursor lines the CRT controller draws: a mode set loads mode 3's
  // own, function 01h the lines as given (this BIOS scales no shape).
  std::uint16_t crtc_cursor = kModeCursorLines;
  std::array<std::uint8_t, kFontBytes> font{};
  std::array<bool, 256> standard_glyph{};
  Keyboard keyboard;
  int saved_scan = -1;  // scan code of an extended key, read at the next ReadKey
  TextFile output;
  TextFile input;
  ConDevice con;

  // Run-time.
  std::uint16_t io_result = 0;
  bool io_checking = true;
  std::uint8_t file_mode = 2;
  std::size_t heap_used = 0;
  std::uint32_t last_ticks = 0;

  // DOS.
  std::array<OpenHandle, kMaxHandles> handles{};
  std::vector<char> copy_buffer;  // copies through memory
  std::vector<DosFault> faults;
  InterruptTrace trace;
  int directory_claim = -1;  // host descriptor of the claimed directory
  // Closes replaced files and flushes long copies off the program's thread;
  // waited for when the PC goes.
  Background background;
  StridedReader strided_reader;
};

// Console primitives (console.cpp).
std::uint8_t* ConsoleCell(PcState& s, int col, int row);  // 0-based, on the active page
void ConsoleNewLine(PcState& s, std::uint8_t scroll_attr);
void ConsolePut(PcState& s, std::uint8_t c);  // one character at the cursor, with the write rules
void ConsoleScrollUp(PcState& s, std::uint8_t attr);
void ConsoleChanged(PcState& s);
void CheckBreak(PcState& s);
void AssignCrt(PcState& s, TextFile& t);

// Text files (text.cpp): a closed text record with its open routine, and the default driver.
void BindTextFile(PcState& s, TextFile& t, TextRoutine open);
void AssignDefaultDriver(PcState& s, TextFile& t);

// Standard handles on the host's streams (streams.cpp); each returns 0 or a
// DOS error code. A full disk takes fewer bytes than asked, without an error.
std::uint16_t StreamRead(OpenHandle& h, void* buffer, std::uint16_t count, std::uint16_t& got);
std::uint16_t StreamWrite(OpenHandle& h, const void* buffer, std::uint16_t count, std::uint16_t& written);

// Video BIOS (bios.cpp).
void VideoSetMode(PcState& s, std::uint8_t mode);
void VideoLoadFont(PcState& s, const std::uint8_t* table, int first, int count, int height);

}  // namespace platform
