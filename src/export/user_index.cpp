#include "export/user_index.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace varnek {

namespace {

constexpr std::uint8_t kReadAccess = 0;
constexpr std::int32_t kRecordsPerRead = 160;  // 64000 bytes

std::uint64_t NameHash(const char* name) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (int i = 0; i < kUserNameLength; ++i) {
    h ^= static_cast<unsigned char>(name[i]);
    h *= 1099511628211ull;
  }
  return h;
}

// Reads the whole user file from its start in large blocks, handing each
// whole record to `take` with its index. False after a failed read.
template <typename Take>
bool ReadRecords(fileshare::DosLayer& dos, std::int16_t handle, std::int32_t& records,
                 std::int32_t& partial, Take take) {
  std::vector<char> block(static_cast<std::size_t>(kRecordsPerRead) * kUserRecordSize);
  dos.DosSeek(handle, 0, 0);
  if (dos.DosRegs.carry()) return false;
  records = 0;
  partial = 0;
  std::size_t held = 0;  // bytes of a record begun in the previous block
  for (;;) {
    const auto room = static_cast<std::uint16_t>(block.size() - held);
    const std::int32_t got = dos.DosRead(handle, block.data() + held, room);
    if (got < 0) return false;
    if (got == 0) break;
    const std::size_t have = held + static_cast<std::size_t>(got);
    std::size_t at = 0;
    for (; at + kUserRecordSize <= have; at += kUserRecordSize) {
      if (!take(records, block.data() + at)) return true;
      ++records;
    }
    held = have - at;
    std::memmove(block.data(), block.data() + at, held);
  }
  partial = static_cast<std::int32_t>(held);
  return true;
}

}  // namespace

UserIndex::~UserIndex() {
  if (handle_ >= 0) dos_.DosClose(handle_);
}

bool UserIndex::Open(std::string_view path) {
  path_ = std::string(path);
  handle_ = dos_.DosOpen(path, kReadAccess);
  if (handle_ < 0) return false;
  entries_.clear();
  const bool read = ReadRecords(dos_, handle_, records_, partial_, [&](std::int32_t index, const char* record) {
    entries_.emplace_back(NameHash(record), index);
    return true;
  });
  std::sort(entries_.begin(), entries_.end());
  return read;
}

UserIndex::Lookup UserIndex::ReadAt(std::int32_t index, UserRecord& result) {
  dos_.DosSeek(handle_, index * static_cast<std::int32_t>(kUserRecordSize), 0);
  if (dos_.DosRegs.carry()) return Lookup::Failed;
  const std::int32_t got = dos_.DosRead(handle_, &result, kUserRecordSize);
  if (got < 0) return Lookup::Failed;
  return got == kUserRecordSize ? Lookup::Found : Lookup::NotFound;  // shorter now than it was
}

// The search from the start of the file, record after record.
UserIndex::Lookup UserIndex::Scan(const FormRecord& form, UserRecord& result) {
  bool found = false;
  std::int32_t records = 0;
  std::int32_t partial = 0;
  const bool read = ReadRecords(dos_, handle_, records, partial, [&](std::int32_t, const char* record) {
    if (!SameName(record, form.UserName)) return true;
    std::memcpy(&result, record, kUserRecordSize);
    found = true;
    return false;
  });
  if (!read) return Lookup::Failed;
  return found ? Lookup::Found : Lookup::NotFound;
}

UserIndex::Lookup UserIndex::Find(const FormRecord& form, UserRecord& result) {
  if (handle_ < 0) return Lookup::Failed;
  const std::uint64_t hash = NameHash(form.UserName);
  auto it = std::lower_bound(entries_.begin(), entries_.end(), std::make_pair(hash, std::int32_t{0}));
  if (it == entries_.end() || it->first != hash) return Lookup::NotFound;
  dos_.SetDosName(path_);
  for (; it != entries_.end() && it->first == hash; ++it) {
    const Lookup read = ReadAt(it->second, result);
    if (read == Lookup::Failed) return read;
    if (read == Lookup::Found && SameName(result.Name, form.UserName)) return Lookup::Found;
  }
  // The file changed since it was indexed: look for the name the long way.
  return Scan(form, result);
}

}  // namespace varnek
