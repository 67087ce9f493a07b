// Rewriting a record file through a temporary copy beside other programs,
// which may append to the file, write into it or hold it open meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/runtime/pc.h"

namespace varnek {

// What the copy holds in place of record i (from 1) of the file, as read:
// the record itself, another record, or nullptr to leave it out. It is asked
// again for the same record when the copy is checked against the file, so it
// must depend on its arguments alone.
using CarryRecord = std::function<const void*(std::int32_t i, const void* record)>;

struct RecordRewrite {
  std::string_view file;       // the file rewritten
  std::string_view temp_file;  // its copy while it is made, in the current directory
  std::uint16_t record_size = 0;
  CarryRecord carry;
  // How many of a record's first bytes `carry` looks at: -1 for all of them.
  // A file of big records is then read only that far, and the records
  // carried as they are go from file to copy in runs, inside the kernel.
  std::int32_t carry_looks_at = -1;
  std::function<void()> opened;                     // both files are open
  std::function<void(std::int32_t i)> before_read;  // record i is read next
  // While another program holds the file open it cannot be replaced: the
  // changed records are then written where they lie, each under a lock of
  // its bytes (true), or the rewrite waits for the file to be closed (false).
  bool in_place_when_held = false;
};

enum class Rewritten { Replaced, InPlace };

// Copies the file record by record into its temporary file as `carry` says
// and puts the copy in the file's place once it is complete on disk. Records
// that another program appends meanwhile are copied too; a file written to
// within what was copied is copied afresh. A file that another program holds
// open is written in place or waited for. When the file keeps changing or
// stays held, the run stops with 5 (access denied), the file as it was.
// `records` is the number of records of the copy.
Rewritten RewriteRecordFile(platform::Pc& pc, const RecordRewrite& rewrite, std::int32_t& records);

}  // namespace varnek
