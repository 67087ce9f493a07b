// The DOS file layer: file handles for files that other programs may hold
// open at the same time. Opens ask for deny-none sharing, opens and reads are
// retried, and every failed DOS call writes one diagnostic line to the console
// and pauses three seconds. The layer never stops the program: the caller sees
// -1 (or nothing) and the reason is in LastDosError and on the screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/pc.h"
#include "platform/runtime/types.h"

namespace fileshare {

// Operations as the diagnostic line names them; the value indexes OpNames.
enum class DosOp : std::uint8_t {
  Open = 0,
  Creat = 1,
  Close = 2,
  Times = 3,
  Read = 4,
  Write = 5,
  Rseek = 6,
  Lseek = 7,
  Lock = 8,
  Unlck = 9,
};

inline constexpr std::array<std::string_view, 10> OpNames = {
    "OPEN", "CREAT", "CLOSE", "TIMES", "READ", "WRITE", "RSEEK", "LSEEK", "LOCK", "UNLCK",
};

// The number of attempts that RETRY_COUNT asks for: blanks, an optional sign,
// then decimal digits or "$" and hexadecimal digits, and nothing after. The
// low 16 bits of the value as a signed number; 5 when the text does not read
// as a 32-bit number or the result is 0.
std::int16_t ParseRetryCount(std::string_view text);

// The line the layer writes for a failed call (without its line end).
// `error` is the DOS error code, `name` the current DOS name.
std::string DiagnosticLine(std::uint16_t error, std::string_view name, DosOp op);

// The layer's state and operations; one per run, owned by the run.
class DosLayer {
 public:
  static constexpr std::size_t kNameLength = 64;
  static constexpr std::uint16_t kFailed = 65535;  // AX after a reported failure
  static constexpr std::uint32_t kPauseMs = 3000;

  // Diagnostic lines go to the console from the start, so that a layer used
  // before its start-up ran loses none.
  explicit DosLayer(platform::Pc& pc) : DiagOutput(&pc.Output()), pc_(pc) {}
  DosLayer(const DosLayer&) = delete;
  DosLayer& operator=(const DosLayer&) = delete;

  // The one request record of every DOS call; the address that DOS takes in
  // DS:DX travels beside it.
  platform::Registers DosRegs;
  void* DosAddress = nullptr;
  // The DOS error code of the most recent reported failure.
  std::uint16_t LastDosError = 0;
  // The name last given to open, create or the existence test: at most 64
  // characters and a NUL.
  std::array<char, kNameLength + 1> CurrentDosName{};
  // Attempts made by DosOpen and DosRead.
  std::int16_t RetryCount = 5;
  // Where diagnostic lines go: the console output.
  platform::TextFile* DiagOutput;

  // Start-up: diagnostics first, then the retry count.
  void InitDiagnostics();
  void ReadRetryCount();

  // A handle, or -1. `access` is 0 (read) or 2 (read and write).
  std::int16_t DosOpen(std::string_view name, std::uint8_t access);
  // Creates the file or empties an existing one: a handle, or -1.
  std::int16_t DosCreate(std::string_view name);
  // Bytes read (0 at the end of the file), or -1.
  std::int32_t DosRead(std::int16_t handle, void* buffer, std::uint16_t count);
  void DosWrite(std::int16_t handle, const void* buffer, std::uint16_t count);
  // `method` 0 from the start, 1 from the current position, 2 from the end.
  void DosSeek(std::int16_t handle, std::int32_t offset, std::uint8_t method);
  // The position the last seek left in the request record; -1 when that
  // seek failed.
  std::int32_t DosSeekPosition() const;
  void DosClose(std::int16_t handle);
  // True when a directory entry of any kind matches the name.
  bool DosFileExists(std::string_view name);
  // Positions an open file where appended text must start: at the first
  // Ctrl-Z of its last 128-byte block, or at its end.
  void SeekAppendPoint(std::int16_t handle);

  // Takes the first 64 characters of name, drops trailing codes of 32 and
  // below, and makes the rest (NUL-terminated) the current DOS name and the
  // request's path argument. False when nothing is left.
  bool SetDosName(std::string_view name);
  std::string_view DosName() const;

  // After a DOS call: when it failed, records the error, writes the
  // diagnostic line, sets AX to 65535 and pauses.
  void ReportDosError(DosOp op);
  // Makes the prepared call, then ReportDosError.
  void DosCallReport(DosOp op);
  // Makes the prepared call.
  void DosCall();

  // Waits until the BIOS clock has passed ms milliseconds (or midnight).
  void WaitTicksMs(std::uint32_t ms);
  // Milliseconds since midnight by the BIOS clock (ticks times 55).
  std::uint32_t ReadClockMs();

 private:
  platform::Pc& pc_;  // the PC whose DOS the layer calls
};

}  // namespace fileshare
