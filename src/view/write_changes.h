// Carrying the record view's edits into the user file and RECORDS.DAT.
#pragma once

#include <cstdint>

#include "view/record_view.h"

namespace varnek {

struct Program;

// Laid over the whole SysopComment of every user record written back.
inline constexpr char kVarnekStamp[] = "Via Varnek by Dravon [QZR]    ";
static_assert(sizeof(kVarnekStamp) - 1 == sizeof(UserRecord::SysopComment));

// Stamps the view's user record, brings the selected record's node of the
// list up to the form's name and level, and writes the changes where the
// records lie: in every user record of the caller that the view's lookup
// found, the fields that differ from the record as the view read it (city,
// password, security level, the stamp in the SysOp comment), and in every
// form record of RECORDS.DAT that the list gives the caller's name, its
// level byte when the level changed. Neither file is searched again.
// Each record is locked while its fields are written, each field with one
// write of its own; nothing else of any record is written, so what other
// programs write into the files meanwhile stays. Writes the two progress
// messages at the cursor. In an encrypted user file the SysOp comment gets
// no stamp.
void WriteChanges(Program& program, RecordView& view);

}  // namespace varnek
