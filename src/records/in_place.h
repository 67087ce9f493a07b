// Work on a record file where it lies, beside the programs that have it
// open: a PCBoard node writes its callers' user records through a handle it
// keeps for the whole session, the questionnaire program appends to
// RECORDS.DAT, and either may do so while Varnek works.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/runtime/pc.h"

namespace varnek {

// Runs one file operation with the I/O check off and returns the result it
// left (which is then cleared).
template <typename Operation>
std::uint16_t Unchecked(platform::Pc& pc, Operation operation) {
  const bool checking = pc.IoChecking();
  pc.SetIoChecking(false);
  operation();
  pc.SetIoChecking(checking);
  return pc.IOResult();
}

// Reads and writes `n` bytes at byte `at` of a file opened with one-byte
// records (a journal, the trash). A failure is reported at the caller's
// place.
std::int32_t ReadBytesAt(platform::Pc& pc, platform::File& f, std::int64_t at, void* buffer, std::int32_t n,
                         platform::Site site = platform::Site::current());
void WriteBytesAt(platform::Pc& pc, platform::File& f, std::int64_t at, const void* buffer, std::int32_t n,
                  platform::Site site = platform::Site::current());

// Waits while the open file ends in a part record that another program is
// still appending: each part record is looked at a few times, 100 ms apart,
// and one that completes (or is followed by the next one) starts the count
// afresh. True once the file holds whole records only; false when its tail
// stays short (a torn file).
// `record_size` is the file's record size (the file may be open with
// another, as a file of bytes).
bool WaitForWholeRecords(platform::Pc& pc, platform::File& f, std::uint16_t record_size);

// Reads the part record at the end of the open file as a record of
// `record_size`: its short read stops the run with 100 (said with the
// record's size and place). Returns when the record has become whole since.
void ReadPartRecord(platform::Pc& pc, platform::File& f, std::uint16_t record_size);

// Locks record n (from 0) of the open file, waiting while another program
// holds a lock on any of its bytes; a lock that stays held stops the run
// with 33 (lock violation).
void LockWhenFree(platform::Pc& pc, platform::File& f, std::int32_t record);

// One field of a record: `width` bytes from byte `offset`, and what they
// become.
struct FieldChange {
  std::uint16_t offset;
  std::uint16_t width;
  const void* bytes;
};

// Writes the fields into the records numbered `records` (from 0) that still
// begin with the 25 bytes `name`, where they lie: each is locked, its name
// read again from the disk under the lock, and each field written with one
// write of its own, so that another program's write to any other byte of
// the record is never undone and a crash leaves each field old or new. No
// other record is read. The file is flushed at the end. A torn file stops
// the run with 100 before anything is written. The number of records
// written.
std::int32_t WriteFieldsAt(platform::Pc& pc, std::string_view file, std::uint16_t record_size, const char* name,
                           const std::vector<std::int32_t>& records, const std::vector<FieldChange>& fields);

}  // namespace varnek
