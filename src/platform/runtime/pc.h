// The PC that the program runs on: console, keyboard, record and text files
// with the pending I/O result and the run-time error stop, heap, environment,
// and the interrupt call to DOS and the BIOS. One Pc is one run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/host.h"
#include "platform/console/registers.h"
#include "platform/console/rom_font.h"
#include "platform/dos/dos_values.h"
#include "platform/runtime/types.h"

namespace platform {

using Site = std::source_location;

// File states, as the run-time keeps them in a file record.
enum class FileMode : std::uint16_t {
  Unbound = 0,  // never bound to a name
  Closed = 0xD7B0,
  Input = 0xD7B1,
  Output = 0xD7B2,
  InOut = 0xD7B3,  // record files: open; text files: an open request to append
};

// A record file: a DOS handle and a fixed record size.
struct File {
  std::int16_t handle = -1;
  FileMode mode = FileMode::Unbound;
  std::uint16_t record_size = 128;
  std::array<char, 80> name{};  // NUL-terminated, at most 79 characters
  // The name given was longer than 79 characters: opening fails with "path
  // not found" rather than opening the file its first 79 characters name.
  bool name_too_long = false;
};

struct TextFile;
// A text-file driver routine: 0 for success, anything else becomes the
// pending I/O result.
using TextRoutine = std::uint16_t (*)(TextFile&);

// A text file with its driver. The run-time's text operations call the four
// routines; a driver may install its own (see fileshare's shared driver).
struct TextFile {
  static constexpr std::uint16_t kBufferSize = 128;

  std::int16_t handle = -1;
  FileMode mode = FileMode::Unbound;
  std::uint16_t buf_size = kBufferSize;
  std::uint16_t buf_pos = 0;
  std::uint16_t buf_end = 0;
  std::uint8_t* buf_ptr = nullptr;
  TextRoutine open_func = nullptr;
  TextRoutine in_out_func = nullptr;
  TextRoutine flush_func = nullptr;
  TextRoutine close_func = nullptr;
  void* user_data = nullptr;    // the driver's own context
  std::array<char, 80> name{};  // NUL-filled
  std::array<std::uint8_t, kBufferSize> buffer{};

  TextFile() { buf_ptr = buffer.data(); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
};

// How a run starts.
struct RunOptions {
  std::string directory = ".";  // host directory that is the run's current directory
  // The environment the program sees; when empty, the process's own.
  std::optional<std::map<std::string, std::string>> environment;
  std::uint8_t dos_major = 5;
  std::uint8_t dos_minor = 0;
  std::size_t heap_limit = static_cast<std::size_t>(-1);  // bytes
  // The host's descriptors that DOS's standard handles 0, 1 and 2 lead to,
  // as when DOS has redirected them; when absent, they are the console.
  std::optional<std::array<int, 3>> standard_handles;
};

// What ended a run, for the words said after it (Pc::End).
struct RunEnd {
  enum class Kind {
    Returned,  // the program returned
    Halted,    // Halt, and Ctrl-Break
    Refused,   // Refuse: the program would not go on, and said so on the screen
    RunError,  // the run-time error stop
  };
  Kind kind = Kind::Returned;
  int exit_code = 0;
  // A run-time error stop: its code and its place, as the report gives them.
  std::uint16_t error = 0;
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  // A refusal: the program's own number for it, the DOS name it is about
  // (empty for none), where that name leads on the host and what it names.
  int refusal = 0;
  std::string subject;
  std::string subject_path;
  FileKind subject_kind = FileKind::Missing;
  // The failed file operation behind it, where there was one: for a
  // run-time error the failure its check met, for a refusal the last failure
  // on its subject.
  std::optional<FileFailure> cause;
};

struct PcState;

class Pc {
 public:
  Pc(Host& host, RunOptions options);
  ~Pc();
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  // Runs a program on this PC and returns its exit code: 0 when it returns,
  // the Halt code otherwise. The host is finished either way.
  int Run(const std::function<void(Pc&)>& program);

  // ---- Console -------------------------------------------------------------
  void ClrScr();
  void GotoXY(int column, int row);  // 1-based; a position off the screen is ignored
  int WhereX() const;                // 1-based
  int WhereY() const;
  void TextColor(std::uint8_t color);       // foreground 0-15, blink cleared
  void TextBackground(std::uint8_t color);  // background 0-7
  std::uint8_t TextAttr() const;
  void SetTextAttr(std::uint8_t attr);
  bool KeyPressed();
  std::uint8_t ReadKey();  // character code, or 0 and the scan code at the next call
  void Delay(std::uint32_t ms);
  TextFile& Output();  // the console output
  TextFile& Input();   // the console input (line editing)

  // Console output through Output, with the I/O check.
  void Write(std::string_view text, int width = 0, Site site = Site::current());
  void Write(char c, int width = 0, Site site = Site::current());
  void Write(std::int32_t value, int width = 0, Site site = Site::current());
  void WriteLn(Site site = Site::current());
  void WriteLn(std::string_view text, Site site = Site::current());
  // Reads one line from the keyboard (up to 126 characters kept).
  template <std::size_t N>
  void ReadLn(ShortString<N>& line, Site site = Site::current()) {
    Read(Input(), line, site);
    ReadLn(Input(), site);
  }

  // ---- I/O result and the run-time error stop ------------------------------
  void SetIoChecking(bool on);
  bool IoChecking() const;
  std::uint16_t IOResult();  // returns the pending result and clears it
  std::uint16_t PendingIoResult() const;
  void SetIoError(std::uint16_t code);  // keeps a pending result
  // Tests the pending result now: a nonzero one stops the program. File
  // operations do this themselves while I/O checking is on.
  void CheckIo(Site site = Site::current());
  [[noreturn]] void RunError(std::uint16_t code, Site site);
  [[noreturn]] void Halt(int exit_code);
  // Ends the run as Halt does, once the program has said on the screen why
  // it will not go on: `refusal` is the program's own number for the
  // reason, `subject` the DOS name it is about (empty for none).
  [[noreturn]] void Refuse(int refusal, std::string_view subject, int exit_code = 0);
  // Stops the run with `code` as a failed `operation` on the open file `f`
  // would: the program's own refusal of what a file did (it kept changing),
  // noted as the run's last failure.
  [[noreturn]] void Fail(File& f, FileOperation operation, std::uint16_t code, Site site = Site::current());
  // How the run ended, once Run has returned.
  const RunEnd& End() const;
  // The run's last failed file operation: on which name, where it led, what
  // DOS and the host said of it (for the words said of a failure).
  const FileFailure& LastFailure() const;

  // ---- Record files --------------------------------------------------------
  std::uint8_t GetFileMode() const;  // the open mode byte, initially 2
  void SetFileMode(std::uint8_t mode);
  void Assign(File& f, std::string_view name);
  void Reset(File& f, std::uint16_t record_size, Site site = Site::current());
  void Rewrite(File& f, std::uint16_t record_size, Site site = Site::current());
  // Rewrite for a scratch file of the program's own (a temporary copy): a
  // leftover of that name is removed whatever its attributes, read-only
  // included, and never followed through a link.
  void RewriteScratch(File& f, std::uint16_t record_size, Site site = Site::current());
  void Read(File& f, void* record, Site site = Site::current());
  void Write(File& f, const void* record, Site site = Site::current());
  void Seek(File& f, std::int32_t record, Site site = Site::current());
  std::int32_t FileSize(File& f, Site site = Site::current());
  bool Eof(File& f, Site site = Site::current());
  void Close(File& f, Site site = Site::current());
  void Erase(File& f, Site site = Site::current());
  void Rename(File& f, std::string_view new_name, Site site = Site::current());
  // Copies `records` records from `from`'s position to `to`'s position (both
  // open, of the same record size) and moves both on, in large pieces:
  // inside the kernel where the filesystem can and the positions lie alike
  // within their pages, else through memory. Fewer records in `from` stop
  // with 100 (read short), a full disk with 101.
  void CopyRecords(File& from, File& to, std::int32_t records, Site site = Site::current());
  // Whole runs of records, straight at the file: up to `records` records
  // from the position, the number read (fewer only at the file's end; the
  // bytes of a part record there are not counted); and `records` records
  // written in one write, fewer stopping with 101. Neither is served from a
  // read ahead or gathered with other writes.
  std::int32_t BlockRead(File& f, void* buffer, std::int32_t records, Site site = Site::current());
  void BlockWrite(File& f, const void* buffer, std::int32_t records, Site site = Site::current());
  // `records` records written in one write at the file's end, wherever
  // another program that appends has moved it meanwhile (fewer stop with
  // 101); the byte where they went.
  std::int64_t BlockAppend(File& f, const void* buffer, std::int32_t records, Site site = Site::current());
  // Part of record n (from 0): `count` bytes from byte `offset` within it,
  // read (fewer stop with 100) or written in one write straight to the file
  // (fewer stop with 101). The position is left just behind them.
  void ReadPart(File& f, std::int32_t record, std::uint16_t offset, void* bytes, std::uint16_t count,
                Site site = Site::current());
  void WritePart(File& f, std::int32_t record, std::uint16_t offset, const void* bytes, std::uint16_t count,
                 Site site = Site::current());
  // The file ends at its position: what lies behind it is cut off.
  void Truncate(File& f, Site site = Site::current());
  // Forces what was written to an open file onto the disk.
  void Commit(File& f, Site site = Site::current());
  // Which file an open file is, its size and when it was last written.
  FileStamp Stamp(File& f, Site site = Site::current());
  // Locks record n (from 0) of an open file against other programs' locks,
  // or unlocks it: 33 (lock violation) while another program holds a lock
  // on any of its bytes.
  void LockRecord(File& f, std::int32_t record, Site site = Site::current());
  void UnlockRecord(File& f, std::int32_t record, Site site = Site::current());
  // The same for `count` records from record `first`.
  void LockRecords(File& f, std::int32_t first, std::int32_t count, Site site = Site::current());
  void UnlockRecords(File& f, std::int32_t first, std::int32_t count, Site site = Site::current());
  // Whether this process can see every other program that holds the open
  // file, so that ReplaceFile can refuse while one does: a POSIX system
  // shows them to the file's owner (through a lease) and to root; Windows to
  // every user (through its share modes). Another user of the file's group
  // sees none of them.
  bool HoldersVisible(File& f);
  // Who may use an open file (its permission bits and group, where the
  // system has them), and giving that to an open file: its group where this
  // process may give it, and who may read and write it.
  FileAccess AccessOf(File& f);
  void GiveAccess(File& f, const FileAccess& access);
  // Puts the closed file `source` in place of the file named `target` (a
  // name that is free, or a file nobody else has open) in one atomic step,
  // staged beside the target when it lies on another filesystem. The target
  // keeps its name, mode, owner and group; a link to it stays a link and the
  // file it leads to is replaced. There is no moment without a complete file
  // under the target's name. `source` then carries the target's name.
  void ReplaceFile(File& source, std::string_view target, Site site = Site::current());
  // The same for the open copy of the open file `original`, refused while
  // the original is not as `expected` says (5, access denied: another file
  // took its name, or another program wrote to it) or while another program
  // holds it open (32, sharing violation); both files stay open then. On
  // success both are closed and `copy` carries the original's name.
  void ReplaceFile(File& copy, File& original, const FileStamp& expected, Site site = Site::current());

  // ---- Text files ----------------------------------------------------------
  void Assign(TextFile& t, std::string_view name);
  void Reset(TextFile& t, Site site = Site::current());
  void Rewrite(TextFile& t, Site site = Site::current());
  void Append(TextFile& t, Site site = Site::current());
  void Close(TextFile& t, Site site = Site::current());
  std::uint8_t ReadChar(TextFile& t, Site site = Site::current());  // 26 at the end
  template <std::size_t N>
  void Read(TextFile& t, ShortString<N>& s, Site site = Site::current()) {
    s.Clear();
    s.length = static_cast<std::uint8_t>(ReadText(t, s.chars, N, site));
  }
  std::int32_t ReadInteger(TextFile& t, Site site = Site::current());
  void ReadLn(TextFile& t, Site site = Site::current());  // skips to the start of the next line
  bool Eof(TextFile& t, Site site = Site::current());
  void Write(TextFile& t, std::string_view text, int width = 0, Site site = Site::current());
  void Write(TextFile& t, char c, int width = 0, Site site = Site::current());
  void Write(TextFile& t, std::int32_t value, int width = 0, Site site = Site::current());
  void WriteLn(TextFile& t, Site site = Site::current());

  // ---- System --------------------------------------------------------------
  void* GetMem(std::size_t bytes, Site site = Site::current());  // stops with 203 when out of memory
  void FreeMem(void* block, std::size_t bytes);
  // i / n x 100 rounded to the nearest whole number, a half going up.
  std::int32_t Percent(std::int32_t i, std::int32_t n, Site site = Site::current());
  std::string GetEnv(std::string_view name) const;  // empty when absent
  std::uint16_t DosVersion() const;                  // major in the low byte
  // Claims the run's directory for this run: HeldElsewhere while another run
  // (in any process, on any machine sharing the directory) has claimed it,
  // Impossible where no claim can be made there. The claim ends with the run
  // or the process. A lock file it leaves in the directory may be written
  // by the group as the file `sharing_like` names may.
  DirectoryClaim ClaimDirectory(std::string_view sharing_like);
  // What a DOS name names, links followed: Missing for no file at all (and
  // for an empty name), Device for CON and NUL.
  FileKind KindOf(std::string_view name);
  // The drive letter a DOS name begins with, when no VARNEK_DRIVE_X maps it
  // and the host has no drive of that letter; 0 otherwise.
  char UnmappedDrive(std::string_view name);
  // What went wrong after a change was already in place (a directory that
  // could not be flushed to disk), for the run's end to say; in order.
  const std::vector<std::string>& Warnings() const;
  // Keeps a warning of the program's own for the run's end.
  void Warn(std::string_view warning);
  // What the run has to say at its end besides its warnings, in order; a
  // note of the same kind as an earlier one takes its place.
  void Note(std::string_view kind, std::string_view note);
  std::vector<std::string> Notes() const;
  // The local date and time (DOS's get date and get time).
  LocalTime Now() const;
  // Find-first: 0 when an entry matched, else the DOS error (2, 3, 18).
  std::uint16_t FindFirst(std::string_view path, std::uint8_t attributes);
  // The interrupt call. All ten words are loaded and stored back; on a DOS
  // error the carry flag (bit 0 of flags) is set and AX holds the error code.
  // `address` stands for the far pointer of the function (DS:DX or ES:BP).
  //   21h DOS:  AH=3Ch create (CX attributes, address = NUL-terminated name) -> AX handle
  //             AH=3Dh open (AL access | sharing, address = name) -> AX handle
  //             AH=3Eh close (BX handle)
  //             AH=3Fh read (BX handle, CX count, address = buffer) -> AX bytes read
  //             AH=40h write (BX, CX, address = buffer) -> AX bytes written;
  //                    CX = 0 sets the file's end at the current position
  //             AH=42h move pointer (AL method, BX, CX:DX offset) -> DX:AX position
  //             AH=4Eh find first (CX attribute mask, address = name) -> AX 0
  //             AH=30h version -> AL major, AH minor
  //             AH=5Ch lock (AL=0) or unlock (AL=1) BX's bytes CX:DX to
  //                    CX:DX + SI:DI; 33 while another program holds a lock
  //             AH=68h commit file (BX)
  //   10h video BIOS: AH=01h cursor shape (CH start, CL end); AH=00h set mode
  //             (AL=3: 80x25 colour text, clears the screen unless bit 7);
  //             AH=05h select page (AL); AX=1110h load user font (BH bytes per
  //             glyph, BL block, CX glyph count, DX first glyph, address = table)
  //   1Ah clock: AH=00h -> CX:DX ticks since midnight (55 ms each), AL midnight flag
  void Intr(std::uint8_t number, Registers& regs, void* address = nullptr);

  // ---- The machine, as hosts and tests see it ------------------------------
  std::uint8_t* VideoMemory();  // segment B800h: 64 KiB, display page 0 at offset 0
  ScreenView View() const;
  Keyboard& keyboard();
  const std::array<std::uint8_t, kFontBytes>& LoadedFont() const;
  std::uint16_t CursorShape() const;  // CH start line in the high byte, CL end line in the low
  // The host directory that relative DOS names resolve against.
  const std::string& CurrentDirectory() const;

  // Internal state, for the platform's own modules and its seam for tests
  // (testing.h): its type is known only where state.h is included.
  PcState& state() { return *state_; }

 private:
  void AfterIo(Site site);  // the check that follows each operation while checking is on
  // The run-time error stop; `io` for a failed I/O check, whose failure is
  // kept as its cause when one was noted since the program last took a result.
  [[noreturn]] void Stop(std::uint16_t code, Site site, bool io);
  std::size_t ReadText(TextFile& t, char* dest, std::size_t capacity, Site site);
  std::unique_ptr<PcState> state_;
};

// The run-time's number conversion: leading blanks, an optional sign, then
// decimal digits or "$" and hexadecimal digits, and nothing after them, the
// value within 32 bits. False when the text does not read so.
bool Val(std::string_view text, std::int32_t& value);

}  // namespace platform
