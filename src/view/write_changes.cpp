#include "view/write_changes.h"

#include <cstring>
#include <string_view>

#include "records/rewrite.h"
#include "run/program.h"

namespace varnek {

namespace {

// Rewrites the file named `target`: every record whose first 25 bytes equal
// the replacement's becomes the replacement, all others are copied as read.
// While another program holds the file open (a node has the user file open
// for the whole of its session), the caller's records are written where they
// lie instead, each under a lock.
template <typename Record>
void RewriteReplacing(platform::Pc& pc, std::string_view target, const Record& replacement) {
  RecordRewrite rewrite;
  rewrite.file = target;
  rewrite.temp_file = kChangeTempFile;
  rewrite.record_size = static_cast<std::uint16_t>(sizeof(Record));
  rewrite.carry = [&replacement](std::int32_t, const void* record) -> const void* {
    return SameName(static_cast<const char*>(record), reinterpret_cast<const char*>(&replacement)) ? &replacement
                                                                                                     : record;
  };
  rewrite.carry_looks_at = kUserNameLength;  // SameName compares the names alone
  rewrite.in_place_when_held = true;
  std::int32_t records = 0;
  RewriteRecordFile(pc, rewrite, records);
}

}  // namespace

void WriteChanges(Program& program, const FormRecord& form, UserRecord& user, NameList& list,
                  std::int16_t selected) {
  platform::Pc& pc = program.pc;
  // An encrypted SysopComment keeps PCBoard's cipher: no plain stamp there.
  if (!program.users_encrypted) std::memcpy(user.SysopComment, kVarnekStamp, sizeof(user.SysopComment));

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
