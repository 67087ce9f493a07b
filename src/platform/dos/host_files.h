// DOS's seam to the host's files: what the handle table asks of the system
// it runs on. One host room implements it for each kind of system
// (platform/posix on POSIX files, platform/win32 on Windows files), and the
// build links the one of its system. Every function returns 0 or a DOS error
// code, in the meaning DOS gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_values.h"

namespace platform {

// An open file of the host: a POSIX descriptor or a Windows handle.
using HostFile = std::intptr_t;
inline constexpr HostFile kNoFile = -1;

struct OpenHandle;

}  // namespace platform

namespace platform::host {

// ---- The system's own words for an error -----------------------------------
// What the system said of the last error a function of this seam met on the
// calling thread since ForgetError (errno's words, GetLastError's message);
// empty where none came, or where the refusal was the room's own without a
// word of the system's (a FIFO's open). DOS forgets them before each file
// operation and takes them when it fails.
void ForgetError();
std::string ErrorWords();

// ---- The run ---------------------------------------------------------------
// A directory as an absolute host path (as it is when it cannot be made one).
std::string AbsoluteDirectory(const std::string& directory);
// The process's environment, as the program sees it.
std::map<std::string, std::string> ProcessEnvironment();
// What holds a run's claim on its directory: up to two open files of the
// host (a lock on the directory itself, a lock file in it, a named mutex).
struct DirectoryHold {
  HostFile first = kNoFile;
  HostFile second = kNoFile;
};
// One run per directory: claims `directory` until ReleaseDirectory, or the
// process's end, which releases it by itself. HeldElsewhere while another
// run, in any process and on any machine that shares the directory, holds
// it; Impossible where no lock that excludes other runs can be taken there.
// A lock file that the claim makes is writable by the group when the file
// at `sharing_like` (the board's own data, possibly missing) is, so that
// every SysOp of the board's group can take it.
DirectoryClaim ClaimDirectory(const std::string& directory, const std::string& sharing_like, DirectoryHold& hold);
void ReleaseDirectory(const DirectoryHold& hold);

// ---- Standard handles on the process's streams ------------------------------
// The host file that a descriptor of the process (0, 1, 2, or one opened by
// the caller) stands for.
HostFile StreamFile(int descriptor);
// In order, never at a position. A write that finds the disk full takes
// fewer bytes than asked, without an error.
std::uint16_t ReadStream(HostFile f, void* buffer, std::uint16_t count, std::uint16_t& got);
std::uint16_t WriteStream(HostFile f, const void* buffer, std::uint16_t count, std::uint16_t& written);

// ---- Files by name ----------------------------------------------------------
// Opens an existing file with the access and sharing of DOS's open mode
// (bits 0-2 access: 0 read, 1 write, 2 both; bits 4-6 sharing).
// Only a regular file opens: anything else is refused at once with 5
// (access denied), never waited for (a FIFO without a writer, a device).
std::uint16_t OpenFile(const std::string& path, std::uint8_t mode, HostFile& file);
// What `path` names, links followed; Missing also where the system cannot
// tell (the open that follows then says why).
FileKind KindOf(const std::string& path);
// Makes the file anew, empty, to read and write (an existing one is
// replaced, never written through a link).
std::uint16_t MakeFile(const std::string& path, bool exists, HostFile& file);
// Makes a scratch file of the program's own anew: a leftover of that name is
// removed whatever its attributes (read-only included), never followed
// through a link; only a directory of that name refuses it (5).
std::uint16_t MakeScratchFile(const std::string& path, bool exists, HostFile& file);
std::uint16_t RemoveFile(const std::string& path);
// To a name that is free.
std::uint16_t RenameFile(const std::string& from, const std::string& to);
bool IsDirectory(const std::string& path);
// Whether an entry of `directory` matches the DOS mask (with * and ?), case
// aside: 0, or 18 (no more files) or 3 (no such directory).
std::uint16_t FindEntry(const std::string& directory, const std::string& mask, bool directories);
// Puts the file at `source` in the place of `target` in one step, keeping
// the target's identity; `target_exists` as the resolver found it. What
// could not be done once the new file was in place (a directory that could
// not be flushed) is no failure: `warning` says it, and is empty otherwise.
std::uint16_t ReplaceByName(const std::string& source, const std::string& target, bool target_exists,
                            std::string& warning);
// Puts the open copy in the place of the open original it was made from:
// only while the original is that file at its name, unchanged since
// `expected` (else 5) and open in no other program (else 32). Both handles
// stay as they were when it is refused. `warning` as for ReplaceByName.
std::uint16_t ReplaceOpen(OpenHandle& copy, OpenHandle& original, const FileStamp& expected, std::string& warning);

// ---- Names on the disk ----------------------------------------------------
// What DOS's name resolver (names.h) asks of the host. The DOS rules are the
// resolver's own; what a drive letter or a network name stands for, what a
// directory holds and how a host path is written are the host's.
// A DOS name's text (code page 437) as the host's names are written (POSIX:
// the bytes themselves; Windows: UTF-8).
std::string HostName(std::string_view dos);
// The root a host path begins with ("/"; "C:\" or "\\server\share\"), empty
// for a relative path; `below` gets the names after it, empty ones left out.
std::string SplitPath(const std::string& path, std::vector<std::string>& below);
// A host path one name further down, in the system's own separator.
std::string JoinPath(const std::string& directory, const std::string& name);
// The root of the host's own drive by a letter, where no VARNEK_DRIVE_X maps
// it: false where the host has no drives of its own (POSIX).
bool DriveRoot(char letter, std::string& root);
// The root of the network share \\server\share: false where the host reaches
// none by that form (POSIX).
bool ShareRoot(const std::string& server, const std::string& share, std::string& root);
// The name, as `directory` writes it, of the entry that the system itself
// finds there by `name` (a link as itself): on POSIX only the entry of
// exactly that name; on Windows also one that differs in case, or that
// `name` is the short name of. Empty when there is none.
std::string EntryNamed(const std::string& directory, const std::string& name);
// Calls `each` with the name of every entry of `directory`, "." and ".."
// left out, one at a time; false where the directory cannot be listed.
bool ListDirectory(const std::string& directory, const std::function<void(const std::string&)>& each);
// A directory on the way to a name is missing, or `in_the_way` an entry that
// is no directory stands in its place: 3 (path not found), kept with the
// system's words for it where it has them.
std::uint16_t NoDirectory(bool in_the_way);

// ---- Open files --------------------------------------------------------------
std::uint16_t CloseFile(HostFile f);
// One read at a position: fewer bytes than asked at the file's end.
std::uint16_t ReadAt(HostFile f, void* buffer, std::size_t count, std::int64_t at, std::size_t& got);
// One write at a position; `full` when the disk took no more (`written` is
// what it took before).
std::uint16_t WriteAt(HostFile f, const void* buffer, std::size_t count, std::int64_t at, std::size_t& written,
                      bool& full);
// One write at the file's end, wherever another program has moved it to
// meanwhile, as a program opened to append writes: `at` is where it went.
std::uint16_t AppendToFile(HostFile f, const void* buffer, std::size_t count, std::int64_t& at, std::size_t& written,
                           bool& full);
std::uint16_t FileSize(HostFile f, std::int64_t& size);
std::uint16_t SetFileEnd(HostFile f, std::int64_t size);
// What was written is on the disk.
std::uint16_t SyncFile(HostFile f);
// The directory that holds `path` is on the disk: a file made there keeps
// its name through a crash. False, with the system's words for why, when
// the flush cannot be had (a directory the process may not read).
bool SyncDirectoryOf(const std::string& path, std::string& why);
std::uint16_t StampFile(HostFile f, FileStamp& stamp);
// Locks or unlocks a range against other open files' locks (33 while
// another holds a lock on any of it): exclusive for a handle that writes.
std::uint16_t LockRange(HostFile f, std::int64_t at, std::int64_t length, bool lock, bool exclusive);
// Who may use an open file, and giving that to another: its group (where
// the process may give it) and who may read and write it.
FileAccess AccessOf(HostFile f);
void GiveAccess(HostFile f, const FileAccess& access);
// Whether this process can see every other open file of the file `f` is
// open on (another program holding it), so that a replacement can wait for
// them.
bool HoldersVisible(HostFile f);
// Whether small writes may be gathered: a plain file on a disk with ample
// room, so that a write that comes short is seen at that write.
bool RoomToGather(HostFile f, std::size_t gather);

// ---- Copies and the disk's pace ---------------------------------------------
// One copy between two open files inside the system, where it can make it:
// `refused` when this pair cannot be copied so (the caller copies through
// memory), `full` when the disk is full; `copied` 0 at the source's end.
std::uint16_t CopyInSystem(HostFile from, std::int64_t from_at, HostFile to, std::int64_t to_at, std::int64_t bytes,
                           std::int64_t& copied, bool& refused, bool& full);
// Starts writing a range of a file to the disk, without waiting for it.
void StartWriteOut(HostFile f, std::int64_t at, std::int64_t length);
// A description of the open file of its own, open to read, for a flush or
// reads on another thread (kNoFile where none can be had, or where the
// file's is open only to write).
HostFile OwnDescription(HostFile f);
// Puts the file's data on the disk, for a flush on another thread; its
// errors are the program's own flush's to report.
void SyncData(HostFile f);
// Whether the bytes at `at` are in memory (a read there would not wait for
// the disk), and asking the disk for a range before it is read.
bool InMemory(HostFile f, std::int64_t at);
void WillNeed(HostFile f, std::int64_t at, std::int64_t length);

// ---- Many reads with one call -------------------------------------------------
// A queue that hands the system many positioned reads at once (io_uring on
// Linux), for one thread at a time. None (nullptr) where the system has none
// or refuses it: the caller then reads one read at a time.
struct ReadQueue;
ReadQueue* OpenReadQueue();
void CloseReadQueue(ReadQueue* queue);
// Reads `chunks` chunks of `count` bytes, chunk k at `at` + k x `stride` into
// `buffer` + k x `count`, each as far as ReadAt's one after the other would
// (to `count` bytes or the file's end); got[k] is its bytes, or minus the DOS
// error of its read. False where the queue itself failed: the chunks are then
// to be read otherwise, and the queue is of no more use but to be closed.
bool QueueStridedReads(ReadQueue& queue, HostFile f, char* buffer, std::uint16_t count, std::int64_t at,
                       std::int64_t stride, std::int64_t chunks, std::int32_t* got);

}  // namespace platform::host
