// DOS on the host: the handle table and the file functions, shared by the
// interrupt call (21h) and the run-time's own file services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/state.h"

struct stat;

namespace platform::dos {

// Each returns 0 or a DOS error code.
std::uint16_t Open(PcState& s, std::string_view name, std::uint8_t mode, std::uint16_t& handle);
std::uint16_t Create(PcState& s, std::string_view name, std::uint16_t& handle);
std::uint16_t Close(PcState& s, std::uint16_t handle);
// Closes the handle of a file that its copy has replaced: the descriptor is
// closed on the releaser's thread, where the last close frees the blocks.
std::uint16_t CloseReplaced(PcState& s, std::uint16_t handle);
std::uint16_t Read(PcState& s, std::uint16_t handle, void* buffer, std::uint16_t count, std::uint16_t& got);
std::uint16_t Write(PcState& s, std::uint16_t handle, const void* buffer, std::uint16_t count,
                    std::uint16_t& written);
// Positions and lengths are 64-bit here; the interrupt call refuses what its
// 32-bit registers cannot carry, rather than cutting it down.
std::uint16_t Seek(PcState& s, std::uint16_t handle, std::int64_t offset, std::uint8_t method,
                   std::int64_t& position);
// Copies `bytes` from one open file's position to another's, inside the
// kernel where the filesystem can (through memory where it cannot); both
// positions move on by what was copied. `copied` is less than asked where
// the source ends, or, with `short_write`, where the disk is full.
std::uint16_t CopyRange(PcState& s, std::uint16_t from, std::uint16_t to, std::int64_t bytes, std::int64_t& copied,
                        bool& short_write);
std::uint16_t Commit(PcState& s, std::uint16_t handle);
std::uint16_t Length(PcState& s, std::uint16_t handle, std::int64_t& length);
// Locks (or unlocks) a range of an open file against other programs' locks:
// 33, lock violation, when another program holds a lock that overlaps it.
std::uint16_t Lock(PcState& s, std::uint16_t handle, std::int64_t offset, std::int64_t length, bool lock);
// Which file an open handle is, its size and when it was last written.
std::uint16_t Stamp(PcState& s, std::uint16_t handle, FileStamp& stamp);
std::uint16_t Delete(PcState& s, std::string_view name);
std::uint16_t Rename(PcState& s, std::string_view from, std::string_view to);
// Puts the file `source` in the place of the file `target`, keeping the
// target's identity (see replace.cpp).
std::uint16_t Replace(PcState& s, std::string_view source, std::string_view target);
// Puts the open copy in the place of the open original it was made from: only
// while the original is unchanged since `expected` (else 5, access denied)
// and no other program holds it open (else 32, sharing violation).
std::uint16_t ReplaceOriginal(PcState& s, std::uint16_t copy, std::uint16_t original, const FileStamp& expected);
std::uint16_t FindFirst(PcState& s, std::string_view pattern, std::uint8_t attributes);
bool IsDevice(PcState& s, std::uint16_t handle);
// Closes every file the run left open and ends its claim on its directory.
void CloseAll(PcState& s);
// One run per directory: a lock on the directory itself, which the system
// drops when the process ends, so none is ever left behind.
bool ClaimDirectory(PcState& s);

// Shared by the platform's DOS modules.
std::uint16_t TakeFault(PcState& s, std::uint8_t function);
ResolvedName Resolve(PcState& s, std::string_view name);
OpenHandle* Lookup(PcState& s, std::uint16_t handle);
std::uint16_t FlushWrites(OpenHandle& h);  // what small writes gathered
bool Writable(const std::string& path);    // false also for a file nobody may write
FileStamp StampOf(const struct stat& st);

// The interrupt 21h entry.
void Interrupt(PcState& s, Registers& r, void* address);

}  // namespace platform::dos
