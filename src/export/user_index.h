// The PCBoard user file as the export reads it: opened once, to read, with
// deny-none sharing, through the DOS file layer; an index of its names makes
// each lookup one read, and a lookup gives what the record view finds: the
// first record whose 25-byte Name equals the form's UserName.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fileshare/dos_layer.h"
#include "records/form_record.h"
#include "view/user_record.h"

namespace varnek {

class UserIndex {
 public:
  explicit UserIndex(fileshare::DosLayer& dos) : dos_(dos) {}
  ~UserIndex();
  UserIndex(const UserIndex&) = delete;
  UserIndex& operator=(const UserIndex&) = delete;

  // Opens the user file and reads its names. False when it cannot be opened
  // or read; the reason is the layer's (LastDosError, its diagnostic line,
  // AX 2 for a missing file).
  bool Open(std::string_view path);
  // Records in the file when it was read; a partial record at its end is
  // not one.
  std::int32_t Records() const { return records_; }
  // Bytes of a partial record at the end of the file (0 when none).
  std::int32_t PartialBytes() const { return partial_; }

  enum class Lookup { Found, NotFound, Failed };
  // The caller's user record, as the record view finds it; Failed when the
  // file could not be read (the layer has said why).
  Lookup Find(const FormRecord& form, UserRecord& result);

 private:
  Lookup ReadAt(std::int32_t index, UserRecord& result);
  Lookup Scan(const FormRecord& form, UserRecord& result);

  fileshare::DosLayer& dos_;
  std::string path_;  // named by the layer's diagnostic line while the file is read
  std::int16_t handle_ = -1;
  std::int32_t records_ = 0;
  std::int32_t partial_ = 0;
  // (hash of the name, record index), sorted: equal names lie together in
  // file order.
  std::vector<std::pair<std::uint64_t, std::int32_t>> entries_;
};

}  // namespace varnek
