// DOS on the host: the handle table and the file functions, shared by the
// interrupt call (21h) and the run-time's own file services.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/registers.h"
#include "platform/dos/background.h"
#include "platform/dos/dos_values.h"
#include "platform/dos/faults.h"
#include "platform/dos/host_files.h"
#include "platform/dos/names.h"
#include "platform/dos/power_loss.h"
#include "platform/dos/strided.h"

namespace platform {

inline constexpr int kMaxHandles = 255;
inline constexpr int kFirstFileHandle = 5;

struct OpenHandle {
  bool used = false;
  HostFile file = kNoFile;  // the host's open file; none for devices
  Device device = Device::None;
  std::string dos_name;  // the name it was opened by
  std::string host_path;
  bool writable = true;       // opened with write access
  std::uint8_t open_mode = 2;  // the access and sharing it was opened with (read and write for a create)
  // A standard handle on one of the host's streams (a pipe, a terminal, a
  // file): read and written in order, never at a position.
  bool stream = false;
  std::int64_t position = 0;  // the file pointer, kept here: reads and writes are positioned
  // Reads that step through the file by a fixed stride (a record's first
  // bytes, record after record) are read ahead, many at once.
  std::int64_t last_read = -1;
  std::int64_t stride = 0;
  std::unique_ptr<StridedWindow> strided;  // made at the first strided read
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
  PowerLoss* power = nullptr;           // a test's power loss, when one is armed
  bool made = false;  // made by this handle: its name is on the disk once its directory is flushed
};

// What DOS keeps for one run.
struct DosState {
  explicit DosState(ConsoleState& c) : console(c) {}

  ConsoleState& console;  // where the console device "CON" writes
  std::uint8_t version_major = 5;
  std::uint8_t version_minor = 0;
  std::string cwd;
  std::map<std::string, std::string> env;
  // Reads the handles' strided windows: declared before them, so that it is
  // still there when they go.
  StridedReader strided_reader;
  std::array<OpenHandle, kMaxHandles> handles{};
  std::vector<char> copy_buffer;  // copies through memory
  std::vector<DosFault> faults;  // a test's (faults.h)
  PowerLoss power;
  host::DirectoryHold directory_claim;  // the host's claim on the run's directory
  // What went wrong after a change was already in place (a directory that
  // could not be flushed): no failure of the run, but said at its end.
  std::vector<std::string> warnings;
  // The last file operation that failed, and how many have failed so far.
  FileFailure last_failure;
  std::uint32_t failures = 0;
  // Closes replaced files and flushes long copies off the program's thread;
  // waited for when the PC goes.
  Background background;
};

}  // namespace platform

namespace platform::dos {

// Starts DOS for a run: the current directory (made absolute), the
// environment (the process's own when none is given), the version, and the
// standard handles: the console device, or the host's descriptors when given.
void Start(DosState& s, const std::string& directory,
           const std::optional<std::map<std::string, std::string>>& environment, std::uint8_t major,
           std::uint8_t minor, const std::optional<std::array<int, 3>>& standard_handles);

// Each returns 0 or a DOS error code.
std::uint16_t Open(DosState& s, std::string_view name, std::uint8_t mode, std::uint16_t& handle);
std::uint16_t Create(DosState& s, std::string_view name, std::uint16_t& handle);
// Creates a scratch file of the program's own: a leftover of that name goes
// whatever its attributes, never followed through a link.
std::uint16_t CreateScratch(DosState& s, std::string_view name, std::uint16_t& handle);
// What a DOS name names: a device for CON and NUL, else what the host has
// there (links followed).
FileKind KindOf(DosState& s, std::string_view name);
std::uint16_t Close(DosState& s, std::uint16_t handle);
// Closes the handle of a file that its copy has replaced: the descriptor is
// closed on the releaser's thread, where the last close frees the blocks.
std::uint16_t CloseReplaced(DosState& s, std::uint16_t handle);
std::uint16_t Read(DosState& s, std::uint16_t handle, void* buffer, std::uint16_t count, std::uint16_t& got);
std::uint16_t Write(DosState& s, std::uint16_t handle, const void* buffer, std::uint16_t count,
                    std::uint16_t& written);
// Reads and writes of any size at the handle's position, straight to and
// from the file: never served from a read ahead, never gathered with other
// writes (what was gathered before goes out first). `got` is less than asked
// at the file's end; `written` is less where the disk is full.
std::uint16_t ReadThrough(DosState& s, std::uint16_t handle, void* buffer, std::size_t count, std::size_t& got);
std::uint16_t WriteThrough(DosState& s, std::uint16_t handle, const void* buffer, std::size_t count,
                           std::size_t& written);
// One write at the file's end as another program may have moved it, as a
// program that appends writes; `at` is where it went, and the handle's
// position moves behind it.
std::uint16_t Append(DosState& s, std::uint16_t handle, const void* buffer, std::size_t count, std::int64_t& at,
                     std::size_t& written);
// Positions and lengths are 64-bit here; the interrupt call refuses what its
// 32-bit registers cannot carry, rather than cutting it down.
std::uint16_t Seek(DosState& s, std::uint16_t handle, std::int64_t offset, std::uint8_t method,
                   std::int64_t& position);
// Copies `bytes` from one open file's position to another's, inside the
// system where the filesystem can (through memory where it cannot); both
// positions move on by what was copied. `copied` is less than asked where
// the source ends, or, with `short_write`, where the disk is full.
std::uint16_t CopyRange(DosState& s, std::uint16_t from, std::uint16_t to, std::int64_t bytes, std::int64_t& copied,
                        bool& short_write);
std::uint16_t Commit(DosState& s, std::uint16_t handle);
std::uint16_t Length(DosState& s, std::uint16_t handle, std::int64_t& length);
// Locks (or unlocks) a range of an open file against other programs' locks:
// 33, lock violation, when another program holds a lock that overlaps it.
std::uint16_t Lock(DosState& s, std::uint16_t handle, std::int64_t offset, std::int64_t length, bool lock);
// Which file an open handle is, its size and when it was last written.
std::uint16_t Stamp(DosState& s, std::uint16_t handle, FileStamp& stamp);
std::uint16_t Delete(DosState& s, std::string_view name);
std::uint16_t Rename(DosState& s, std::string_view from, std::string_view to);
// Puts the file `source` in the place of the file `target`, keeping the
// target's identity.
std::uint16_t Replace(DosState& s, std::string_view source, std::string_view target);
// Puts the open copy in the place of the open original it was made from: only
// while the original is unchanged since `expected` (else 5, access denied)
// and no other program holds it open (else 32, sharing violation).
std::uint16_t ReplaceOriginal(DosState& s, std::uint16_t copy, std::uint16_t original, const FileStamp& expected);
std::uint16_t FindFirst(DosState& s, std::string_view pattern, std::uint8_t attributes);
bool IsDevice(DosState& s, std::uint16_t handle);
// Closes every file the run left open and ends its claim on its directory.
void CloseAll(DosState& s);
// One run per directory: a claim that the system drops when the process
// ends, so none is ever left behind. A lock file it makes is shared with the
// group as the file `sharing_like` names is.
DirectoryClaim ClaimDirectory(DosState& s, std::string_view sharing_like);

// Notes a failure as the run's last.
void NoteFailure(DosState& s, FileFailure failure);
// Notes a failure the run-time met on an open handle (a read or write that
// came short) as the run's last: the handle's name and host path, and the
// host's words kept since the operation began, are added.
void NoteHandleFailure(DosState& s, std::uint16_t handle, FileFailure failure);

// Shared by the platform's DOS modules.
void Warn(DosState& s, const std::string& warning);
std::uint16_t TakeFault(DosState& s, std::uint8_t function);
ResolvedName Resolve(DosState& s, std::string_view name);
OpenHandle* Lookup(DosState& s, std::uint16_t handle);
std::uint16_t FlushWrites(OpenHandle& h);  // what small writes gathered

// The interrupt 21h entry.
void Interrupt(DosState& s, Registers& r, void* address);

}  // namespace platform::dos
