// RECORDS.DAT: one FormRecord per caller, back to back, and the in-memory
// list of their names and levels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/runtime/pc.h"

namespace varnek {

inline constexpr const char* kRecordFile = "RECORDS.DAT";
inline constexpr const char* kRecordTempFile = "$$TMP$$.VK";

inline constexpr int kFormsPerRecord = 3;
inline constexpr int kAnswersPerForm = 30;
inline constexpr int kUserNameLength = 25;
// Record numbers are 16-bit: no more records than this can be addressed.
inline constexpr std::int32_t kMaxRecords = 32767;

struct FormRecord {
  char UserName[kUserNameLength];  // blank-padded, no length byte
  std::uint8_t Level;
  // Answers[f][a]: answer a + 1 of form f + 1.
  std::array<std::array<platform::String, kAnswersPerForm>, kFormsPerRecord> Answers;
};
inline constexpr std::uint16_t kFormRecordSize = 23066;
static_assert(sizeof(FormRecord) == kFormRecordSize);
static_assert(offsetof(FormRecord, Level) == 25);
static_assert(offsetof(FormRecord, Answers) == 26);

// What the list needs of a record: its first bytes, name and level.
inline constexpr std::uint16_t kRecordHeadSize = offsetof(FormRecord, Answers);

// A form (1 to 3) is completed when its first answer is not empty.
bool FormCompleted(const FormRecord& record, int form);

struct NameNode {
  char UserName[kUserNameLength];
  std::uint8_t Level;
  NameNode* Next;
};

// The list owns its nodes, heap blocks of the Pc; node k stands for record k.
struct NameList {
  NameNode* Head = nullptr;
  std::int32_t Count = 0;
};

// Builds the list from RECORDS.DAT behind the "Loading    %" screen. A file
// with more records than record numbers can address is refused: the screen
// is put back to normal, a message is written and the program ends.
void LoadNameList(platform::Pc& pc, NameList& list);

// Makes the list stand for RECORDS.DAT as it now is, `Count` records: nodes
// for records past the last node (another program appended them) are read
// from the file; nodes past `Count` are freed. No more than the records that
// record numbers can address are listed.
void MatchNameList(platform::Pc& pc, NameList& list);

// Builds the list anew from RECORDS.DAT as it now is, without the loading
// screen: its whole records, no more than record numbers can address.
void ReloadNameList(platform::Pc& pc, NameList& list);

// Whether record `number` (from 1) of RECORDS.DAT still holds the name and
// level that its node shows: another program may have shortened or purged
// the file since the list was made.
bool RecordStillListed(platform::Pc& pc, const NameList& list, std::int16_t number);

// Gives every node of the list back to the heap; the list is then empty.
void FreeNameList(platform::Pc& pc, NameList& list);

// Reads record `number` (from 1) of RECORDS.DAT.
void ReadFormRecord(platform::Pc& pc, std::int16_t number, FormRecord& record);

// True when RECORDS.DAT holds no byte at all (it must exist).
bool RecordFileEmpty(platform::Pc& pc);

}  // namespace varnek
