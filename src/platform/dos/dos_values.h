// What the PC's interface shows of DOS: which file an open file is and who
// may use it, what a name names, the run's claim on its directory, the local
// time, and the run's last failed file operation.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Which file an open file is, how long it is and when it was last written:
// two equal stamps of an open file mean that nothing was written to it in
// between.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// What a name names on the host, links followed. Only a regular file is a
// file of the board: anything else (a FIFO, a socket, a device) could make an
// open or a read wait for ever, and a directory holds no records.
enum class FileKind { Missing, Regular, Directory, Fifo, Socket, Device, Other };

// A run's claim on its directory, as the host could make it.
enum class DirectoryClaim {
  Claimed,        // this run has the directory to itself
  HeldElsewhere,  // another run, in any process, has it
  Impossible,     // no lock that would exclude another run can be taken there
};

// Who may use a file: its permission bits and its group, where the system
// has them (both 0 where it has not).
struct FileAccess {
  std::uint32_t mode = 0;
  std::uint32_t group = 0;
  bool operator==(const FileAccess&) const = default;
};

// A moment of the local wall clock.
struct LocalTime {
  std::uint16_t year = 0;
  std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The file operations a failure can be of.
enum class FileOperation : std::uint8_t {
  None,
  Open,
  Create,
  Read,
  Write,
  Seek,
  Size,
  Lock,
  Commit,
  Close,
  Delete,
  Rename,
  Replace,
  Find,
  Claim,  // the run's claim on its directory
};

// The run's last failed file operation, as DOS and the run-time met it: for
// what is said after a stop, once the terminal is back.
struct FileFailure {
  FileOperation operation = FileOperation::None;
  std::string dos_name;   // the name the program gave (that of the open file, for a handle)
  std::string host_path;  // where it leads on the host, as far as the name could be followed
  FileKind kind = FileKind::Missing;  // what the name named when the operation failed
  std::uint16_t error = 0;            // DOS's error code, or the run-time's (100 read short, 101 write short)
  std::string reason;                 // the host's own words for it (errno's), where it gave any
  char unmapped_drive = 0;            // the drive letter of the name, when no VARNEK_DRIVE_X maps it
  bool name_too_long = false;         // longer than a file record holds (79 characters)
  std::uint8_t access = 0;            // what an open asked: 0 read, 1 write, 2 both
  std::int64_t at = -1;               // the byte of the file where a read, write or lock began
  std::int64_t wanted = 0;            // the bytes it asked for
  std::int64_t done = 0;              // the bytes it read or wrote before it came short
  std::uint16_t record_size = 0;      // the record size of a record file's operation
};

}  // namespace platform
