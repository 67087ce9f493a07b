#include "view/user_record.h"

#include <cstring>

namespace varnek {

namespace {

constexpr std::uint8_t kReadDenyNone = 64;
constexpr std::uint8_t kReadWrite = 2;

}  // namespace

bool SameName(const char* a, const char* b) { return std::memcmp(a, b, kUserNameLength) == 0; }

void FindUserRecord(platform::Pc& pc, std::string_view path, const FormRecord& form, UserRecord& result) {
  FindUserRecords(pc, path, form, result);
}

std::vector<std::int32_t> FindUserRecords(platform::Pc& pc, std::string_view path, const FormRecord& form,
                                          UserRecord& result) {
  platform::File users;
  pc.Assign(users, path);
  // Both opens run before the result is looked at: the second closes the
  // file and opens it again in the mode every later open uses.
  const bool checking = pc.IoChecking();
  pc.SetIoChecking(false);
  pc.SetFileMode(kReadDenyNone);
  pc.Reset(users, kUserRecordSize);
  pc.SetFileMode(kReadWrite);
  pc.Reset(users, kUserRecordSize);
  pc.SetIoChecking(checking);
  pc.CheckIo();

  // The end needs testing only once the records there were at the start
  // have been read; before that each test would cost two system calls a
  // record.
  const std::int32_t records_at_start = pc.FileSize(users);
  pc.Read(users, &result);
  std::int32_t read = 1;
  for (; !SameName(result.Name, form.UserName); ++read) {
    if (read >= records_at_start && pc.Eof(users)) break;
    pc.Read(users, &result);
  }
  std::vector<std::int32_t> records;
  if (SameName(result.Name, form.UserName)) {
    records.push_back(read - 1);
    // The caller's other records, for a change to be written into all of
    // them without reading the file again.
    UserRecord other;
    for (const std::int32_t whole = pc.FileSize(users); read < whole; ++read) {
      pc.Read(users, &other);
      if (SameName(other.Name, form.UserName)) records.push_back(read);
    }
  }
  pc.Close(users);
  return records;
}

}  // namespace varnek
