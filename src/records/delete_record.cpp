#include "records/delete_record.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/console/colors.h"
#include "records/move_down.h"
#include "records/rewrite.h"
#include "records/trash.h"
#include "screen/screen_place.h"

namespace varnek {

namespace {

namespace color = platform::color;

// The progress of a deletion, beside the list: its label, and the
// percentage in the label's blanks.
constexpr std::string_view kWorking = "Working:    %";
constexpr ScreenPlace kWorkingPlace{58, 15};
constexpr ScreenPlace kWorkingPercent{kWorkingPlace.column + 9, kWorkingPlace.row};  // after "Working: "
constexpr std::uint8_t kWorkingColor = color::kRed;
constexpr std::uint8_t kPercentColor = color::kLightRed;

// Unlinks node number `current` (from 1) and gives it back to the heap.
void UnlinkNode(platform::Pc& pc, NameList& list, std::int16_t current) {
  NameNode* before = nullptr;
  NameNode* node = list.Head;
  for (std::int32_t k = 1; k < current && node != nullptr; ++k) {
    before = node;
    node = node->Next;
  }
  if (node == nullptr) return;
  if (before == nullptr)
    list.Head = node->Next;
  else
    before->Next = node->Next;
  node->~NameNode();
  pc.FreeMem(node, sizeof(NameNode));
}

// Reads the record to delete and RECORDS.DAT's access, for the trash, and
// says whether a copy may take the file's place: only where this process
// can see the other programs that hold the file, and where the file's times
// show every write. On a filesystem whose times go by whole seconds (FAT,
// ext4 with small inodes) a write within the second leaves the file's stamp
// as it was, and the copy could not tell what it missed.
bool LookBeforeDeleting(platform::Pc& pc, std::int16_t current, FormRecord& record, platform::FileAccess& access) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  platform::File f;
  pc.Assign(f, kRecordFile);
  pc.Reset(f, kFormRecordSize);
  const bool visible = pc.HoldersVisible(f);
  const platform::FileStamp stamp = pc.Stamp(f);
  access = pc.AccessOf(f);
  pc.Seek(f, current - 1);
  pc.Read(f, &record);
  pc.Close(f);
  const bool fine_times = stamp.modified_ns % kSecond != 0 || stamp.changed_ns % kSecond != 0;
  return visible && fine_times;
}

}  // namespace

bool DeleteRecord(platform::Pc& pc, std::int16_t& current, NameList& list) {
  const NameNode* node = list.Head;
  for (std::int32_t k = 1; k < current && node != nullptr; ++k) node = node->Next;
  if (node == nullptr) return false;
  char head[kRecordHeadSize];
  std::memcpy(head, node->UserName, kUserNameLength);
  head[kUserNameLength] = static_cast<char>(node->Level);

  const std::int32_t count_on_entry = list.Count;
  auto opened = [&] {
    GoTo(pc, kWorkingPlace);
    pc.TextColor(kWorkingColor);
    pc.Write(kWorking);
    pc.TextColor(kPercentColor);
  };
  auto before_read = [&](std::int32_t i) {
    GoTo(pc, kWorkingPercent);
    pc.Write(pc.Percent(i, count_on_entry), 3);
  };
  std::int32_t records = 0;
  bool deleted = false;
  FormRecord record;
  platform::FileAccess access;
  bool in_place = !LookBeforeDeleting(pc, current, record, access);
  // The record goes to the trash first (not yet kept there), so that it is
  // in one of the two files at every moment.
  const std::uint32_t kept_as = PutInTrash(pc, current, record, access);
  if (!in_place) {
    const Copied copied = DeleteByCopy(pc, RecordCopy{current, head, opened, before_read}, records);
    in_place = copied == Copied::Held;  // a holder would go on writing into the old file
    deleted = copied == Copied::Replaced;
  }
  if (in_place) {
    opened();
    deleted = DeleteInPlace(pc, current, head, before_read, records) == MovedDown::Deleted;
  }
  GoTo(pc, kWorkingPlace);
  pc.Write(std::string(kWorking.size(), ' '));
  if (!deleted) {
    DropFromTrash(pc, kept_as);
    return false;
  }
  KeepInTrash(pc, kept_as);

  list.Count = records;
  UnlinkNode(pc, list, current);
  // Records that another program appended since the list was made get their
  // nodes now, so that node k still stands for record k.
  MatchNameList(pc, list);
  current = static_cast<std::int16_t>(std::min<std::int32_t>(current, list.Count));
  return true;
}

}  // namespace varnek
