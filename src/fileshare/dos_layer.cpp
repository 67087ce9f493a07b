#include "fileshare/dos_layer.h"

#include <algorithm>
#include <string>

#include "platform/dos/dos_errors.h"

namespace fileshare {

namespace {

constexpr std::uint8_t kDosInterrupt = 0x21;
constexpr std::uint8_t kClockInterrupt = 0x1A;
constexpr std::uint8_t kCreate = 0x3C;
constexpr std::uint8_t kOpen = 0x3D;
constexpr std::uint8_t kClose = 0x3E;
constexpr std::uint8_t kRead = 0x3F;
constexpr std::uint8_t kWrite = 0x40;
constexpr std::uint8_t kSeek = 0x42;
constexpr std::uint8_t kFindFirst = 0x4E;
constexpr std::uint8_t kDenyNone = 0x40;
constexpr std::uint16_t kAnyEntry = 63;  // read-only, hidden, system, label, directory, archive
using platform::doserr::kAccessDenied;
using platform::doserr::kFileNotFound;
using platform::doserr::kPathNotFound;
constexpr std::uint32_t kMsPerTick = 55;
constexpr std::int32_t kBlock = 128;
constexpr std::uint8_t kCtrlZ = 26;

std::string ErrorText(std::uint16_t error) {
  switch (error) {
    case kFileNotFound:
      return "FILE NOT FOUND";
    case kPathNotFound:
      return "DIR NOT FOUND";
    case kAccessDenied:
      return "ACCESS DENIED";
    default:
      return std::to_string(error);
  }
}

}  // namespace

std::int16_t ParseRetryCount(std::string_view text) {
  std::int32_t value = 0;
  if (!platform::Val(text, value)) value = 0;
  auto count = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu));
  return count == 0 ? 5 : count;
}

std::string DiagnosticLine(std::uint16_t error, std::string_view name, DosOp op) {
  std::string line = " DOS error [";
  line += ErrorText(error);
  line += "] on file [";
  line += name;
  line += "] during [";
  line += OpNames[static_cast<std::size_t>(op)];
  line += "]";
  return line;
}

void DosLayer::InitDiagnostics() { DiagOutput = &pc_.Output(); }

void DosLayer::ReadRetryCount() { RetryCount = ParseRetryCount(pc_.GetEnv("RETRY_COUNT")); }

bool DosLayer::SetDosName(std::string_view name) {
  name = name.substr(0, std::min(name.size(), kNameLength));
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) name.remove_suffix(1);
  CurrentDosName.fill(0);
  std::copy(name.begin(), name.end(), CurrentDosName.begin());
  DosAddress = CurrentDosName.data();
  return !name.empty();
}

std::string_view DosLayer::DosName() const {
  auto end = std::find(CurrentDosName.begin(), CurrentDosName.end(), '\0');
  return {CurrentDosName.data(), static_cast<std::size_t>(end - CurrentDosName.begin())};
}

void DosLayer::DosCall() {
  DosRegs.set_carry(false);
  pc_.Intr(kDosInterrupt, DosRegs, DosAddress);
}

void DosLayer::ReportDosError(DosOp op) {
  if (!DosRegs.carry()) return;
  LastDosError = DosRegs.ax;
  // The console write must not stop the program, whatever happens to it.
  bool checking = pc_.IoChecking();
  pc_.SetIoChecking(false);
  pc_.Write(*DiagOutput, DiagnosticLine(LastDosError, DosName(), op));
  pc_.WriteLn(*DiagOutput);
  pc_.SetIoChecking(checking);
  DosRegs.ax = kFailed;
  WaitTicksMs(kPauseMs);
}

void DosLayer::DosCallReport(DosOp op) {
  DosCall();
  ReportDosError(op);
}

std::int16_t DosLayer::DosOpen(std::string_view name, std::uint8_t access) {
  std::string_view copy = name.substr(0, std::min(name.size(), kNameLength));
  if (RetryCount < 1) return -1;
  for (std::int16_t attempt = 1; attempt <= RetryCount; ++attempt) {
    DosRegs.set_ah(kOpen);
    std::uint8_t mode = access;
    if ((pc_.DosVersion() & 0xFF) >= 3) mode = static_cast<std::uint8_t>(mode + kDenyNone);
    DosRegs.set_al(mode);
    if (!SetDosName(copy)) return -1;  // AX keeps the function word
    DosCall();
    if (!DosRegs.carry()) return static_cast<std::int16_t>(DosRegs.ax);
    if (DosRegs.ax == kFileNotFound) return -1;
    ReportDosError(DosOp::Open);
    if (LastDosError == kPathNotFound) return -1;
  }
  return -1;
}

std::int16_t DosLayer::DosCreate(std::string_view name) {
  std::string_view copy = name.substr(0, std::min(name.size(), kNameLength));
  DosRegs.ax = static_cast<std::uint16_t>(kCreate << 8);
  DosRegs.cx = 0;
  if (!SetDosName(copy)) return -1;
  DosCallReport(DosOp::Creat);
  return static_cast<std::int16_t>(DosRegs.ax);
}

std::int32_t DosLayer::DosRead(std::int16_t handle, void* buffer, std::uint16_t count) {
  for (std::int16_t attempt = 1; attempt <= RetryCount; ++attempt) {
    DosRegs.set_ah(kRead);
    DosRegs.bx = static_cast<std::uint16_t>(handle);
    DosRegs.cx = count;
    DosAddress = buffer;
    DosCall();
    if (!DosRegs.carry()) return DosRegs.ax;
    ReportDosError(DosOp::Read);
    if (LastDosError != kAccessDenied) return -1;
  }
  return -1;
}

void DosLayer::DosWrite(std::int16_t handle, const void* buffer, std::uint16_t count) {
  DosRegs.set_ah(kWrite);
  DosRegs.bx = static_cast<std::uint16_t>(handle);
  DosRegs.cx = count;
  DosAddress = const_cast<void*>(buffer);  // DOS only reads it
  DosCallReport(DosOp::Write);
}

void DosLayer::DosSeek(std::int16_t handle, std::int32_t offset, std::uint8_t method) {
  auto bits = static_cast<std::uint32_t>(offset);
  DosRegs.set_ah(kSeek);
  DosRegs.set_al(method);
  DosRegs.bx = static_cast<std::uint16_t>(handle);
  DosRegs.cx = static_cast<std::uint16_t>(bits >> 16);
  DosRegs.dx = static_cast<std::uint16_t>(bits & 0xFFFFu);
  DosCallReport(DosOp::Lseek);
}

std::int32_t DosLayer::DosSeekPosition() const {
  if (DosRegs.carry()) return -1;
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(DosRegs.dx) << 16) | DosRegs.ax);
}

void DosLayer::DosClose(std::int16_t handle) {
  DosRegs.set_ah(kClose);
  DosRegs.bx = static_cast<std::uint16_t>(handle);
  DosCall();
}

bool DosLayer::DosFileExists(std::string_view name) {
  std::string_view copy = name.substr(0, std::min(name.size(), kNameLength));
  if (!SetDosName(copy)) return false;
  DosRegs.set_ah(kFindFirst);
  DosRegs.cx = kAnyEntry;
  DosCall();
  return !DosRegs.carry();
}

void DosLayer::SeekAppendPoint(std::int16_t handle) {
  DosSeek(handle, 0, 2);
  std::int32_t size = DosSeekPosition();
  if (size <= 0) return;  // empty, or the seek failed: the position stays
  std::int32_t block = (size - 1) / kBlock * kBlock;
  DosSeek(handle, block, 0);
  if (DosRegs.carry()) return;
  std::array<std::uint8_t, kBlock> buffer{};
  std::int32_t n = DosRead(handle, buffer.data(), kBlock);
  std::int32_t position = block;
  if (n < 0) {
    // The block could not be looked at: append after every byte rather
    // than overwrite any.
    position = size;
  } else {
    for (std::int32_t i = 0; i < std::min(n, kBlock) && buffer[static_cast<std::size_t>(i)] != kCtrlZ; ++i)
      ++position;
  }
  DosSeek(handle, position, 0);
}

std::uint32_t DosLayer::ReadClockMs() {
  // Its own register record: the clock must not disturb the DOS request,
  // whose AX a caller reads after the pause.
  platform::Registers clock;
  clock.set_ah(0x00);
  pc_.Intr(kClockInterrupt, clock);
  std::uint32_t ticks = (static_cast<std::uint32_t>(clock.cx) << 16) | clock.dx;
  return ticks * kMsPerTick;
}

void DosLayer::WaitTicksMs(std::uint32_t ms) {
  const std::uint32_t start = ReadClockMs();
  const std::uint64_t until = static_cast<std::uint64_t>(start) + ms;
  for (;;) {
    std::uint32_t now = ReadClockMs();
    if (now > until || now < start) return;
  }
}

}  // namespace fileshare
