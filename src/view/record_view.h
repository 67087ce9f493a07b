// The record view: a caller's form record and PCBoard user record on one
// screen, the completed forms on F1 to F3, and the city, password and level
// edits, written back when the view is left.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/runtime/pc.h"
#include "records/form_record.h"
#include "view/user_record.h"

namespace varnek {

struct Program;

inline constexpr const char* kNoUserRecord = "Corresponding record in Pcboard userfile not found!";

// What one view works on: copies of the two records and whether an edit has
// altered them (which nothing clears until the view ends), and what the
// edited fields held when the view read them, so that only the fields that
// change are written back.
struct RecordView {
  FormRecord form;
  UserRecord user;
  bool changed = false;
  UserRecord user_as_read;
  std::uint8_t level_as_read = 0;
  std::vector<std::int32_t> user_records;  // where the caller's user records lie (from 0)
};

// Views record program.selected_record: reads it, finds its caller in the
// user file and runs the record screen until Esc; writes both files back
// when anything was changed. Without a matching user record it shows a
// message for 800 ms and returns, writing nothing. In an encrypted user file
// C and P change nothing: they say so for two seconds or until the next key.
void ViewRecord(Program& program);

// The whole record screen, from the two records. With `encrypted` (the user
// file is encrypted) the encrypted fields it shows read kEncryptedField.
void DrawRecordScreen(platform::Pc& pc, const FormRecord& form, const UserRecord& user, bool encrypted = false);

// The edits of the record screen (keys C, P and S), at their fields. Enter
// takes an entry; Esc abandons it and changes nothing. A level above 255 is
// refused with the bell, the entry left open.
void EditCity(platform::Pc& pc, RecordView& view);
void EditPassword(platform::Pc& pc, RecordView& view);
void EditLevel(platform::Pc& pc, RecordView& view);

// Reads keys until one of the screen's ten codes comes: Esc, the scan codes
// of F1 to F3, C, P, S in either case. An extended key counts by its scan
// code, so the plain key with the same code acts the same.
std::uint8_t ReadCommandKey(platform::Pc& pc);

}  // namespace varnek
