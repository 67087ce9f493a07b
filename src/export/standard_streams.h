// DOS's standard output and standard error, as the export writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/pc.h"

namespace varnek {

// Standard output (DOS handle 1), gathered and written in large blocks.
class StandardOutput {
 public:
  static constexpr std::size_t kBlock = 32 * 1024;  // a DOS write takes at most 65535 bytes

  explicit StandardOutput(platform::Pc& pc) : pc_(pc) { text_.reserve(2 * kBlock); }
  // Where the text to write is appended.
  std::string& text() { return text_; }
  // Writes what was gathered once it fills a block. False after a failed
  // write; error() says why.
  bool WriteWhenFull() { return text_.size() < kBlock || Write(); }
  // Writes all that was gathered.
  bool Write();
  // The DOS error of the failed write: 39 (disk full) when fewer bytes were
  // taken than given.
  std::uint16_t error() const { return error_; }

 private:
  platform::Pc& pc_;
  std::string text_;
  std::uint16_t error_ = 0;
};

// Binds a text file to standard error (DOS handle 2), open for writing: each
// write statement goes out at once, as plain lines (CR LF written as LF). A
// failed write is not reported: there is nowhere left to report it.
void AssignStandardError(platform::Pc& pc, platform::TextFile& file);

// One line on standard error: the command ("varnek export"), ": " and the
// message. An I/O result still pending is taken first, so that the line is
// written.
void SayError(platform::Pc& pc, platform::TextFile& error, std::string_view message,
              std::string_view command = "varnek export");

}  // namespace varnek
