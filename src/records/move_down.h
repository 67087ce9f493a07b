// Deleting a record where RECORDS.DAT lies: everything behind it moves down
// by one record in the file itself, and the file is then shortened by one
// record. This is the deletion where no copy can take the file's place
// without another program losing its writes: where Varnek is not the
// file's owner (the system then hides the other programs that hold it), or
// where another program holds it open. The file keeps its owner, group and
// mode, and a record appended meanwhile is moved like any other.
//
// Each piece is written to the journal VARNEK.JNL in the board directory
// before it is written into RECORDS.DAT, and each write is flushed before
// the next one begins, so that the next start after a crash or a power loss
// finishes the move (FinishCutDeletion) with every record once. The one
// moment left is the final shortening: a record that another program
// appends at that very moment, after its own look at the file's end, can be
// cut.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/runtime/pc.h"

namespace varnek {

inline constexpr const char* kMoveJournal = "VARNEK.JNL";

enum class MovedDown {
  Deleted,
  NotThere,  // the record no longer holds the name and level the list shows
};

// Deletes record `skipped` (from 1) when its first bytes are still `head`
// (name and level); `before_read` is told of each record before it is read.
// `records`: the records in the file afterwards. A torn RECORDS.DAT stops
// the run with 100 before anything is moved.
MovedDown DeleteInPlace(platform::Pc& pc, std::int32_t skipped, const char* head,
                        const std::function<void(std::int32_t i)>& before_read, std::int32_t& records);

// Finishes the deletion in place that the journal says was cut off, and
// removes the journal; writes a line saying so. False when there was none.
bool FinishCutDeletion(platform::Pc& pc);

}  // namespace varnek
