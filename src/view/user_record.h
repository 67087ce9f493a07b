// One record of the PCBoard user file, and the lookup of a caller in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/runtime/pc.h"
#include "records/form_record.h"

namespace varnek {

// 400 bytes as PCBoard stores them. Character fields are blank padded, with
// no length byte. Only the named fields are interpreted; the reserved bytes
// and every field no edit touches travel through unchanged, since a record is
// always read and written whole.
struct UserRecord {
  char Name[25];
  char City[24];
  char Password[12];
  char DataPhone[13];
  char Phone[13];
  char Reserved87[12];
  char Protocol;
  char Reserved100[7];
  std::uint8_t SecurityLevel;
  char Reserved108[15];
  char UserComment[30];
  char SysopComment[30];
  char Reserved183[217];
};
inline constexpr std::uint16_t kUserRecordSize = 400;
static_assert(sizeof(UserRecord) == kUserRecordSize);
static_assert(offsetof(UserRecord, City) == 25);
static_assert(offsetof(UserRecord, Password) == 49);
static_assert(offsetof(UserRecord, DataPhone) == 61);
static_assert(offsetof(UserRecord, Phone) == 74);
static_assert(offsetof(UserRecord, Protocol) == 99);
static_assert(offsetof(UserRecord, SecurityLevel) == 107);
static_assert(offsetof(UserRecord, UserComment) == 123);
static_assert(offsetof(UserRecord, SysopComment) == 153);
static_assert(offsetof(UserRecord, Reserved183) == 183);

// With PCBoard's "Encrypt USERS file" on, City, Password, DataPhone, Phone,
// UserComment and SysopComment (PCBoard's comments 1 and 2) hold PCBoard's
// cipher instead of text; Name, the key every lookup compares, and
// SecurityLevel stay plain. Varnek then shows and exports this word in
// place of each of those fields, changes none of them and writes them back
// as it read them.
inline constexpr std::string_view kEncryptedField = "(encrypted)";

// True when the two 25-byte names are identical, case and fill included.
bool SameName(const char* a, const char* b);

// Reads the user file at `path` from its start into `result` until a
// record's Name equals the form's UserName. Afterwards `result` holds the first such record
// or, when none matches, the file's last record; the caller tells the two
// apart with SameName. The file is opened for reading with deny-none sharing,
// then again for reading and writing; the open mode stays 2 (read and write,
// compatibility sharing). An empty or torn user file stops the program.
void FindUserRecord(platform::Pc& pc, std::string_view path, const FormRecord& form, UserRecord& result);

// The same, and where in the user file every record of the caller lies
// (from 0), in one pass: the search goes on through the file's whole records
// after the first match, and a torn tail after it is never read.
std::vector<std::int32_t> FindUserRecords(platform::Pc& pc, std::string_view path, const FormRecord& form,
                                          UserRecord& result);

}  // namespace varnek
