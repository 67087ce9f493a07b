// Removing one record from RECORDS.DAT and its node from the name list.
#pragma once

#include <cstdint>

#include "platform/runtime/pc.h"
#include "records/form_record.h"

namespace varnek {

// Copies every record but number `current` into "$$TMP$$.VK" with the
// "Working:    %" progress on row 15, then puts the copy in RECORDS.DAT's
// place in one step once it is complete on disk (no RECORDS.DAT is left when
// no record is). Count is read back from the copy; the node is unlinked and
// freed; `current` moves back by one when it lies beyond the new Count.
// Requires 1 <= current <= list.Count.
void DeleteRecord(platform::Pc& pc, std::int16_t& current, NameList& list);

}  // namespace varnek
