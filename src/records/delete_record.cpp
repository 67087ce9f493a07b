#include "records/delete_record.h"

#include "records/rewrite.h"

namespace varnek {

namespace {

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

// No RECORDS.DAT is left once its last record is gone, unless another
// program has appended one since: that record is its, not ours to erase.
void EraseIfEmpty(platform::Pc& pc) {
  platform::File emptied;
  pc.Assign(emptied, kRecordFile);
  pc.Reset(emptied, 1);
  const bool empty = pc.FileSize(emptied) == 0;
  pc.Close(emptied);
  if (empty) pc.Erase(emptied);
}

}  // namespace

void DeleteRecord(platform::Pc& pc, std::int16_t& current, NameList& list) {
  const std::int32_t count_on_entry = list.Count;
  RecordRewrite rewrite;
  rewrite.file = kRecordFile;
  rewrite.temp_file = kRecordTempFile;
  rewrite.record_size = kFormRecordSize;
  // The copy goes by position only: the record left out is the one at
  // position `current`, whatever its name.
  const std::int32_t skipped = current;
  rewrite.carry = [skipped](std::int32_t i, const void* record) { return i == skipped ? nullptr : record; };
  rewrite.carry_looks_at = 0;
  rewrite.opened = [&] {
    pc.GotoXY(58, 15);
    pc.TextColor(4);
    pc.Write("Working:    %");
    pc.TextColor(12);
  };
  rewrite.before_read = [&](std::int32_t i) {
    pc.GotoXY(67, 15);
    pc.Write(pc.Percent(i, count_on_entry), 3);
  };
  std::int32_t records = 0;
  RewriteRecordFile(pc, rewrite, records);
  pc.GotoXY(58, 15);
  pc.Write("             ");
  list.Count = records;
  if (list.Count == 0) EraseIfEmpty(pc);

  UnlinkNode(pc, list, current);
  // Records that another program appended since the list was made get their
  // nodes now, so that node k still stands for record k.
  MatchNameList(pc, list);
  if (current > list.Count) current = static_cast<std::int16_t>(current - 1);
}

}  // namespace varnek
