// Removing one record from RECORDS.DAT and its node from the name list.
#pragma once

#include <cstdint>

#include "platform/runtime/pc.h"
#include "records/form_record.h"

namespace varnek {

// Removes record `current` from RECORDS.DAT with the "Working:    %"
// progress on row 15, when the file still holds there the record that the
// list shows (its name and level); returns false, with the file and the
// list as they were, when it does not.
//
// As the file's owner (or root) the records but that one are copied into
// "$$TMP$$.VK", and the copy takes RECORDS.DAT's place in one step once it
// is complete on disk. Where the system hides the other programs that hold
// the file from this user (another user of the board's group), where one
// holds it, or where the filesystem's times go by whole seconds (too coarse
// to show another program's write), the records behind it move down in the
// file itself
// (records/move_down.h). An empty RECORDS.DAT stays when the last record
// goes. Count is read back from the file; the node is unlinked and freed,
// nodes are added for records appended since the list was made; `current`
// is kept within Count. Requires 1 <= current <= list.Count.
bool DeleteRecord(platform::Pc& pc, std::int16_t& current, NameList& list);

}  // namespace varnek
