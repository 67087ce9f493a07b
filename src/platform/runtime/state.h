// The inside of one PC: its console, its DOS and what the run-time keeps.
// Only the platform's own modules include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/runtime/pc.h"
#include "platform/runtime/testing.h"

namespace platform {

// The pending I/O result. A full disk is a record or text write that came
// short (101) wherever the run-time meets it: a write that DOS gathered
// reaches the disk at a later operation, whose DOS error (39) is stored so.
class IoResult {
 public:
  static constexpr std::uint16_t kWriteShort = 101;

  IoResult& operator=(std::uint16_t code) {
    code_ = code == doserr::kDiskFull ? kWriteShort : code;
    return *this;
  }
  operator std::uint16_t() const { return code_; }

 private:
  std::uint16_t code_ = 0;
};

struct PcState : ConsoleState, DosState {
  PcState(Pc& owner, Host& h, RunOptions o)
      : ConsoleState(h), DosState(static_cast<ConsoleState&>(*this)), pc(owner), options(std::move(o)) {}

  Pc& pc;
  RunOptions options;
  // The console's text files.
  TextFile output;
  TextFile input;

  // Run-time.
  IoResult io_result;
  bool io_checking = true;
  // Which of DOS's noted failures a stop may take as its cause: those noted
  // since the program last took a pending result (IOResult), unless it gave
  // that result back (SetIoError) to stop with.
  std::uint32_t io_mark = 0;
  std::uint16_t taken_code = 0;
  std::uint32_t taken_mark = 0;
  RunEnd end;
  std::uint8_t file_mode = 2;
  std::size_t heap_used = 0;
  InterruptTrace trace;  // a test's (testing.h)
  std::vector<std::pair<std::string, std::string>> notes;  // kind and text, for the run's end
};

// The console's text-file driver (crt.cpp).
void AssignCrt(PcState& s, TextFile& t);

// Text files (text.cpp): a closed text record with its open routine, and the default driver.
void BindTextFile(PcState& s, TextFile& t, TextRoutine open);
void AssignDefaultDriver(PcState& s, TextFile& t);

}  // namespace platform
