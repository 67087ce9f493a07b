// The lookup of a caller in a PCBoard user file of any bytes: the input's
// first 25 bytes are the caller's name, the rest is the user file (400-byte
// records). The lookup gives the first record of that name, or the file's
// last record when none has it; an empty file, or a torn record reached
// before a match, stops it with run-time error 100.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "check.h"
#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"
#include "run/program.h"
#include "scratch_directory.h"
#include "view/user_record.h"

namespace {

using fuzzing::Check;
using varnek::kUserNameLength;
using varnek::kUserRecordSize;

constexpr std::size_t kMaxRecords = 64;
constexpr int kStoppedShort = 100;

struct Expected {
  int code = 0;
  std::string_view record;  // when the code is 0
};

// What the lookup must give, found by reading the bytes directly.
Expected Lookup(std::string_view users, std::string_view name) {
  const std::size_t whole = users.size() / kUserRecordSize;
  for (std::size_t k = 0; k < whole; ++k) {
    const std::string_view record = users.substr(k * kUserRecordSize, kUserRecordSize);
    if (record.substr(0, kUserNameLength) == name) return {0, record};
  }
  if (whole == 0 || users.size() % kUserRecordSize != 0) return {kStoppedShort, {}};
  return {0, users.substr((whole - 1) * kUserRecordSize, kUserRecordSize)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kUserNameLength + kMaxRecords * kUserRecordSize) return -1;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // A short input is a name padded with blanks, as the names in both files are.
  std::string name(bytes.substr(0, kUserNameLength));
  name.resize(kUserNameLength, ' ');
  const std::string_view users = bytes.substr(std::min<std::size_t>(size, kUserNameLength));

  const fuzzing::ScratchDirectory& dir = fuzzing::Scratch();
  dir.Write("USERS", users);
  platform::ScriptedHost host;
  platform::RunOptions options;
  options.directory = dir.path().string();
  options.environment = std::map<std::string, std::string>{};
  platform::Pc pc(host, options);
  varnek::FormRecord form{};
  std::memcpy(form.UserName, name.data(), kUserNameLength);
  varnek::UserRecord found{};
  const int code = pc.Run([&](platform::Pc& p) {
    varnek::Program program(p);
    program.config.UserFilePath = "USERS";
    varnek::FindUserRecord(program.pc, program.config.UserFilePath.view(), form, found);
  });
  const Expected expected = Lookup(users, name);
  Check(code == expected.code, "the lookup ended with an unexpected exit code");
  if (code == 0)
    Check(std::memcmp(&found, expected.record.data(), kUserRecordSize) == 0, "the lookup gave the wrong record");
  return 0;
}
