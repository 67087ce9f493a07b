#include "records/form_record.h"

#include <cstring>
#include <new>

#include "messages/messages.h"
#include "platform/console/colors.h"
#include "platform/dos/dos_errors.h"
#include "records/in_place.h"
#include "screen/fonts.h"
#include "screen/screen_place.h"

namespace varnek {

namespace {

namespace color = platform::color;

// The loading screen: its label in the middle of the screen, and the
// percentage in the label's blanks.
constexpr ScreenPlace kLoadingPlace{34, 12};
constexpr ScreenPlace kLoadingPercent{kLoadingPlace.column + 8, kLoadingPlace.row};  // after "Loading "

}  // namespace

bool FormCompleted(const FormRecord& record, int form) {
  return record.Answers[form - 1][0].length > 0;
}

namespace {

NameNode* NewNode(platform::Pc& pc) {
  return new (pc.GetMem(sizeof(NameNode))) NameNode{};
}

// Ends the run before anything is loaded: a list this long would overflow the
// record numbers.
[[noreturn]] void RefuseTooManyRecords(platform::Pc& pc) {
  SetCursorVisible(pc, true);
  LoadScreenFont(pc, ScreenFont::Standard);
  pc.TextBackground(color::kBlack);
  pc.TextColor(color::kLightGray);
  pc.ClrScr();
  Refuse(pc, Refusal::kTooManyRecords, kRecordFile);
}

}  // namespace

void LoadNameList(platform::Pc& pc, NameList& list) {
  pc.TextBackground(color::kBlack);
  pc.TextColor(color::kLightGray);
  pc.ClrScr();
  GoTo(pc, kLoadingPlace);
  pc.Write("Loading    %");
  pc.TextColor(color::kWhite);

  platform::File f;
  pc.Assign(f, kRecordFile);
  pc.Reset(f, kFormRecordSize);
  // A record that the questionnaire program is appending right now is
  // waited for, and listed once it is whole.
  WaitForWholeRecords(pc, f, kFormRecordSize);
  list.Count = pc.FileSize(f);
  if (list.Count > kMaxRecords) {
    pc.Close(f);
    RefuseTooManyRecords(pc);
  }

  // The end test goes by bytes: a partial record at the end is read too. The
  // length is taken once, so that each record costs one read and one seek.
  f.record_size = 1;
  const std::int32_t bytes = pc.FileSize(f);
  f.record_size = kFormRecordSize;

  NameNode* current = NewNode(pc);
  list.Head = current;
  NameNode* previous = nullptr;
  std::int32_t i = 1;
  std::int32_t shown = -1;  // the percentage on the screen
  for (std::int32_t at = 0; at < bytes; at += kFormRecordSize) {
    // With no whole record there is no percentage to show; the read below
    // then stops the program, as for any torn tail. A percentage already
    // shown is not written again: the screen would be the same.
    if (list.Count > 0) {
      const std::int32_t percent = pc.Percent(i, list.Count);
      if (percent != shown) {
        GoTo(pc, kLoadingPercent);
        pc.Write(percent, 3);
        shown = percent;
      }
    }
    previous = current;
    if (i <= list.Count) {
      // Only the name and the level are needed: read those bytes, then
      // step to the next record.
      f.record_size = kRecordHeadSize;
      char head[kRecordHeadSize];
      pc.Read(f, head);
      f.record_size = kFormRecordSize;
      pc.Seek(f, i);
      std::memcpy(current->UserName, head, kUserNameLength);
      current->Level = static_cast<std::uint8_t>(head[kUserNameLength]);
    } else {
      // A partial record at the end: the whole read comes back short and
      // stops the program.
      FormRecord work;
      pc.Read(f, &work);
      std::memcpy(current->UserName, work.UserName, kUserNameLength);
      current->Level = work.Level;
    }
    NameNode* next = NewNode(pc);
    current->Next = next;
    current = next;
    ++i;
  }
  if (previous != nullptr)
    previous->Next = nullptr;
  else
    list.Head = nullptr;
  pc.FreeMem(current, sizeof(NameNode));
  pc.Close(f);
}

void MatchNameList(platform::Pc& pc, NameList& list) {
  if (list.Count > kMaxRecords) list.Count = kMaxRecords;
  NameNode** link = &list.Head;
  std::int32_t nodes = 0;
  while (*link != nullptr && nodes < list.Count) {
    link = &(*link)->Next;
    ++nodes;
  }
  for (NameNode* extra = *link; extra != nullptr;) {
    NameNode* next = extra->Next;
    pc.FreeMem(extra, sizeof(NameNode));
    extra = next;
  }
  *link = nullptr;
  if (nodes == list.Count) return;

  platform::File f;
  pc.Assign(f, kRecordFile);
  pc.Reset(f, kRecordHeadSize);
  for (std::int32_t k = nodes + 1; k <= list.Count; ++k) {
    f.record_size = kFormRecordSize;
    pc.Seek(f, k - 1);
    f.record_size = kRecordHeadSize;
    char head[kRecordHeadSize];
    pc.Read(f, head);
    NameNode* node = NewNode(pc);
    std::memcpy(node->UserName, head, kUserNameLength);
    node->Level = static_cast<std::uint8_t>(head[kUserNameLength]);
    *link = node;
    link = &node->Next;
  }
  pc.Close(f);
}

void FreeNameList(platform::Pc& pc, NameList& list) {
  while (list.Head != nullptr) {
    NameNode* next = list.Head->Next;
    pc.FreeMem(list.Head, sizeof(NameNode));
    list.Head = next;
  }
  list.Count = 0;
}

namespace {
// Opens RECORDS.DAT; false when another program has removed it.
bool OpenIfThere(platform::Pc& pc, platform::File& f) {
  pc.Assign(f, kRecordFile);
  const std::uint16_t result = Unchecked(pc, [&] { pc.Reset(f, kFormRecordSize); });
  if (result == platform::doserr::kFileNotFound) return false;
  pc.SetIoError(result);
  pc.CheckIo();
  return true;
}
}  // namespace

void ReloadNameList(platform::Pc& pc, NameList& list) {
  FreeNameList(pc, list);
  platform::File f;
  if (!OpenIfThere(pc, f)) return;
  list.Count = pc.FileSize(f);
  pc.Close(f);
  MatchNameList(pc, list);
}

bool RecordStillListed(platform::Pc& pc, const NameList& list, std::int16_t number) {
  const NameNode* node = list.Head;
  for (std::int32_t k = 1; k < number && node != nullptr; ++k) node = node->Next;
  if (node == nullptr) return false;
  platform::File f;
  if (!OpenIfThere(pc, f)) return false;
  bool listed = pc.FileSize(f) >= number;
  if (listed) {
    char head[kRecordHeadSize];
    pc.ReadPart(f, number - 1, 0, head, kRecordHeadSize);
    listed = std::memcmp(head, node->UserName, kUserNameLength) == 0 &&
             static_cast<std::uint8_t>(head[kUserNameLength]) == node->Level;
  }
  pc.Close(f);
  return listed;
}

void ReadFormRecord(platform::Pc& pc, std::int16_t number, FormRecord& record) {
  platform::File f;
  pc.Assign(f, kRecordFile);
  pc.Reset(f, kFormRecordSize);
  pc.Seek(f, number - 1);
  pc.Read(f, &record);
  pc.Close(f);
}

bool RecordFileEmpty(platform::Pc& pc) {
  platform::File f;
  pc.Assign(f, kRecordFile);
  pc.Reset(f, kFormRecordSize);
  const bool empty = pc.Eof(f);
  pc.Close(f);
  return empty;
}

}  // namespace varnek
