// The trash of deleted records, VARNEK.DEL in the board directory: before a
// deletion changes RECORDS.DAT, the record's bytes go there, so that no
// moment exists in which a record is in neither file, and a slip of Alt-D
// can be undone.
//
// The file is a header and a row of entries, each a record with its number
// in the trash (never used again), the record number it had, the caller's
// name, when it was deleted and RECORDS.DAT's access. An entry is written
// whole and flushed before the deletion begins, but counts as kept only
// once the deletion is done; one whose deletion was refused, or cut off by
// a crash before it changed the file, is dropped and never offered. At most
// kMostKept records are offered, the oldest going first; a crash at any
// moment leaves the file whole (an entry cut short is no entry).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/pc.h"
#include "records/form_record.h"

namespace varnek {

inline constexpr const char* kTrashFile = "VARNEK.DEL";
inline constexpr int kMostKept = 1000;

struct TrashEntry {
  std::uint32_t number = 0;   // in the trash
  std::int32_t record = 0;    // in RECORDS.DAT when it was deleted
  std::string name;           // 25 characters, as stored
  platform::LocalTime when;
  platform::FileAccess access;  // RECORDS.DAT's
};

// Before a deletion: record `record` of RECORDS.DAT, `bytes`, goes to the
// trash, not yet kept. Its number in the trash.
std::uint32_t PutInTrash(platform::Pc& pc, std::int32_t record, const FormRecord& bytes,
                         const platform::FileAccess& access);
// After it: the deletion is done (the entry is kept), or it was not (dropped).
void KeepInTrash(platform::Pc& pc, std::uint32_t number);
void DropFromTrash(platform::Pc& pc, std::uint32_t number);

// Settles the entries whose deletion a crash cut off: kept where
// RECORDS.DAT no longer holds their record at its number, dropped where it
// does. Runs before anything else looks at the trash.
void SettleTrash(platform::Pc& pc);

// The records kept, newest first.
std::vector<TrashEntry> KeptRecords(platform::Pc& pc);
// The kept record with that number, and its bytes.
std::optional<TrashEntry> FindKept(platform::Pc& pc, std::uint32_t number, FormRecord& bytes);
// The record is back in RECORDS.DAT: no longer offered.
void TakeFromTrash(platform::Pc& pc, std::uint32_t number);
// Every record goes, for good; the numbers are not used again. The number
// of records that were kept.
std::int32_t EmptyTrash(platform::Pc& pc);

}  // namespace varnek
