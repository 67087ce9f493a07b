// Deleting a record through a copy of RECORDS.DAT that takes the file's
// place, beside other programs, which may append to the file, write into it
// or hold it open meanwhile.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/runtime/pc.h"

namespace varnek {

struct RecordCopy {
  std::int32_t skipped = 0;  // the record left out (from 1)
  const char* head = nullptr;  // its first bytes, name and level, as the list shows them
  std::function<void()> opened;                     // both files are open
  std::function<void(std::int32_t i)> before_read;  // record i is read next
};

enum class Copied {
  Replaced,  // the copy is RECORDS.DAT now
  Held,      // another program holds the file open: nothing was changed
  NotThere,  // the record left out is no longer there (the file was changed or replaced)
};

// Copies RECORDS.DAT record by record into "$$TMP$$.VK" without the record
// `skipped`, and puts the copy in the file's place once it is complete on
// disk. Records that another program appends meanwhile are copied too; a
// file written to within what was copied is copied afresh. When the file
// keeps changing, the run stops with 5 (access denied), the file as it was.
// `records`: the number of records of the copy.
Copied DeleteByCopy(platform::Pc& pc, const RecordCopy& copy, std::int32_t& records);

}  // namespace varnek
