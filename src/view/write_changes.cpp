#include "view/write_changes.h"

#include <cstring>
#include <string_view>

#include "frame/program.h"

namespace varnek {

namespace {

// Copies the file named `target` record by record into the temporary file,
// every record whose first 25 bytes equal the replacement's written as the
// replacement, then puts the copy in the file's place.
template <typename Record>
void RewriteReplacing(platform::Pc& pc, std::string_view target, const Record& replacement) {
  platform::File source;
  platform::File temp;
  pc.Assign(source, target);
  pc.Assign(temp, kChangeTempFile);
  constexpr auto kSize = static_cast<std::uint16_t>(sizeof(Record));
  pc.Reset(source, kSize);
  pc.Rewrite(temp, kSize);
  const char* name = reinterpret_cast<const char*>(&replacement);
  Record buffer;
  // As in the lookup, the end is tested only past the records the file held
  // at the start; records appended meanwhile are still copied.
  const std::int32_t records_at_start = pc.FileSize(source);
  for (std::int32_t copied = 0; copied < records_at_start || !pc.Eof(source); ++copied) {
    pc.Read(source, &buffer);
    if (SameName(reinterpret_cast<const char*>(&buffer), name))
      pc.Write(temp, &replacement);
    else
      pc.Write(temp, &buffer);
  }
  pc.Close(source);
  // The copy must be whole on disk before it takes the old file's place.
  pc.Commit(temp);
  pc.Close(temp);
  pc.ReplaceFile(temp, target);
}

}  // namespace

void WriteChanges(Program& program, const FormRecord& form, UserRecord& user, NameList& list,
                  std::int16_t selected) {
  platform::Pc& pc = program.pc;
  std::memcpy(user.SysopComment, kVarnekStamp, sizeof(user.SysopComment));

  // Node k stands for record k: from the head, follow Next selected - 1 times.
  NameNode* node = list.Head;
  for (std::int16_t k = 1; k < selected; ++k) node = node->Next;
  std::memcpy(node->UserName, form.UserName, kUserNameLength);
  node->Level = form.Level;

  pc.Write("Writing changes to Userfile..");
  RewriteReplacing(pc, program.config.UserFilePath.view(), user);
  pc.WriteLn();
  pc.Write("Writing changes to RECORDS.DAT...");
  RewriteReplacing(pc, kRecordFile, form);
}

}  // namespace varnek
