#include "view/user_record.h"

#include <cstring>

#include "frame/program.h"

namespace varnek {

namespace {

constexpr std::uint8_t kReadDenyNone = 64;
constexpr std::uint8_t kReadWrite = 2;

}  // namespace

bool SameName(const char* a, const char* b) { return std::memcmp(a, b, kUserNameLength) == 0; }

void FindUserRecord(Program& program, const FormRecord& form, UserRecord& result) {
  platform::Pc& pc = program.pc;
  platform::File users;
  pc.Assign(users, program.config.UserFilePath.view());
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

  pc.Read(users, &result);
  while (!SameName(result.Name, form.UserName) && !pc.Eof(users)) pc.Read(users, &result);
  pc.Close(users);
}

}  // namespace varnek
