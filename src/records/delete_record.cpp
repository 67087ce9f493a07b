#include "records/delete_record.h"

namespace varnek {

void DeleteRecord(platform::Pc& pc, std::int16_t& current, NameList& list) {
  platform::File records;
  platform::File temp;
  pc.Assign(records, kRecordFile);
  pc.Assign(temp, kRecordTempFile);
  pc.Reset(records, kFormRecordSize);
  // A temporary file left by an earlier stop is removed and made anew, never
  // written through a link.
  pc.Rewrite(temp, kFormRecordSize);

  const std::int32_t count_on_entry = list.Count;
  pc.GotoXY(58, 15);
  pc.TextColor(4);
  pc.Write("Working:    %");
  pc.TextColor(12);
  FormRecord buffer;
  for (std::int32_t i = 1; !pc.Eof(records); ++i) {
    pc.GotoXY(67, 15);
    pc.Write(pc.Percent(i, count_on_entry), 3);
    pc.Read(records, &buffer);
    if (i != current) pc.Write(temp, &buffer);
  }
  pc.GotoXY(58, 15);
  pc.Write("             ");

  // The copy must be whole on disk before it takes the old file's place.
  pc.Close(records);
  list.Count = pc.FileSize(temp);
  pc.Commit(temp);
  pc.Close(temp);
  pc.ReplaceFile(temp, kRecordFile);
  if (list.Count == 0) pc.Erase(temp);

  NameNode* before = nullptr;
  NameNode* node = list.Head;
  for (std::int32_t k = 1; k < current; ++k) {
    before = node;
    node = node->Next;
  }
  if (before == nullptr)
    list.Head = node->Next;
  else
    before->Next = node->Next;
  node->~NameNode();
  pc.FreeMem(node, sizeof(NameNode));

  if (current > list.Count) current = static_cast<std::int16_t>(current - 1);
}

}  // namespace varnek
