#include "view/write_changes.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "records/in_place.h"
#include "run/program.h"

namespace varnek {

namespace {

// The field at `offset` of the record, when it differs from the same field
// of the record as it was read.
void AddIfChanged(std::vector<FieldChange>& fields, const void* now, const void* before, std::size_t offset,
                  std::size_t width) {
  const char* field = static_cast<const char*>(now) + offset;
  if (std::memcmp(field, static_cast<const char*>(before) + offset, width) == 0) return;
  fields.push_back({static_cast<std::uint16_t>(offset), static_cast<std::uint16_t>(width), field});
}

std::vector<FieldChange> ChangedUserFields(const UserRecord& now, const UserRecord& before) {
  std::vector<FieldChange> fields;
  AddIfChanged(fields, &now, &before, offsetof(UserRecord, City), sizeof now.City);
  AddIfChanged(fields, &now, &before, offsetof(UserRecord, Password), sizeof now.Password);
  AddIfChanged(fields, &now, &before, offsetof(UserRecord, SecurityLevel), sizeof now.SecurityLevel);
  AddIfChanged(fields, &now, &before, offsetof(UserRecord, SysopComment), sizeof now.SysopComment);
  return fields;
}

std::vector<FieldChange> ChangedFormFields(const FormRecord& now, std::uint8_t level_before) {
  std::vector<FieldChange> fields;
  if (now.Level != level_before) fields.push_back({offsetof(FormRecord, Level), sizeof now.Level, &now.Level});
  return fields;
}

// Where the caller's form records lie, as the list knows them: node k
// stands for record k.
std::vector<std::int32_t> FormRecordsOf(const NameList& list, const char* name) {
  std::vector<std::int32_t> records;
  std::int32_t k = 0;
  for (const NameNode* node = list.Head; node != nullptr; node = node->Next, ++k)
    if (std::memcmp(node->UserName, name, kUserNameLength) == 0) records.push_back(k);
  return records;
}

}  // namespace

void WriteChanges(Program& program, RecordView& view) {
  platform::Pc& pc = program.pc;
  // An encrypted SysopComment keeps PCBoard's cipher: no plain stamp there.
  if (!program.users_encrypted) std::memcpy(view.user.SysopComment, kVarnekStamp, sizeof(view.user.SysopComment));

  // Node k stands for record k: from the head, follow Next selected - 1 times.
  NameNode* node = program.names.Head;
  for (std::int16_t k = 1; k < program.selected_record; ++k) node = node->Next;
  std::memcpy(node->UserName, view.form.UserName, kUserNameLength);
  node->Level = view.form.Level;

  pc.Write("Writing changes to Userfile..");
  const std::vector<FieldChange> user_fields = ChangedUserFields(view.user, view.user_as_read);
  if (!user_fields.empty())
    WriteFieldsAt(pc, program.config.UserFilePath.view(), kUserRecordSize, view.user.Name, view.user_records,
                  user_fields);
  pc.WriteLn();
  pc.Write("Writing changes to RECORDS.DAT...");
  const std::vector<FieldChange> form_fields = ChangedFormFields(view.form, view.level_as_read);
  if (!form_fields.empty())
    WriteFieldsAt(pc, kRecordFile, kFormRecordSize, view.form.UserName,
                  FormRecordsOf(program.names, view.form.UserName), form_fields);
}

}  // namespace varnek
