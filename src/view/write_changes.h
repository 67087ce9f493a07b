// Carrying the record view's edits into the user file and RECORDS.DAT.
#pragma once

#include <cstdint>

#include "records/form_record.h"
#include "view/user_record.h"

namespace varnek {

struct Program;

// Laid over the whole SysopComment of every user record written back.
inline constexpr char kVarnekStamp[] = "Via Varnek by Dravon [QZR]    ";
static_assert(sizeof(kVarnekStamp) - 1 == sizeof(UserRecord::SysopComment));

// Stamps `user`, brings node `selected` (from 1) of `list` up to the form's
// name and level, and rewrites both files through "$$TEMP$$.VK": every user
// record named like `user` becomes `user`, every form record named like
// `form` becomes `form`, all others are copied byte for byte. Each copy is
// complete and on disk before it takes the old file's place in one step, so
// a file is never missing or half written under its own name, also when the
// user file lies on another filesystem. Writes the two progress messages at
// the cursor. In an encrypted user file `user` gets no stamp.
void WriteChanges(Program& program, const FormRecord& form, UserRecord& user, NameList& list,
                  std::int16_t selected);

}  // namespace varnek
