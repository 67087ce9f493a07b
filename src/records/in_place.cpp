#include "records/in_place.h"

#include <cstring>

#include "platform/dos/dos_errors.h"
#include "records/form_record.h"

namespace varnek {

namespace {

constexpr int kLooksAtAPart = 3;      // before a short tail counts as torn
constexpr int kMostLooks = 20;        // in all, however many records come in parts
constexpr int kMostLockTries = 50;
constexpr std::uint32_t kWaitMs = 100;

}  // namespace

std::int32_t ReadBytesAt(platform::Pc& pc, platform::File& f, std::int64_t at, void* buffer, std::int32_t n,
                         platform::Site site) {
  pc.Seek(f, static_cast<std::int32_t>(at), site);
  return pc.BlockRead(f, buffer, n, site);
}

void WriteBytesAt(platform::Pc& pc, platform::File& f, std::int64_t at, const void* buffer, std::int32_t n,
                  platform::Site site) {
  pc.Seek(f, static_cast<std::int32_t>(at), site);
  pc.BlockWrite(f, buffer, n, site);
}

bool WaitForWholeRecords(platform::Pc& pc, platform::File& f, std::uint16_t record_size) {
  std::int64_t part = -1;
  int looks = 0;
  for (int look = 1;; ++look) {
    const std::int64_t size = pc.Stamp(f).size;
    if (size % record_size == 0) return true;
    if (size / record_size != part) {
      part = size / record_size;
      looks = 0;
    }
    if (++looks > kLooksAtAPart || look > kMostLooks) return false;
    pc.Delay(kWaitMs);
  }
}

void ReadPartRecord(platform::Pc& pc, platform::File& f, std::uint16_t record_size) {
  const std::uint16_t kept = f.record_size;
  f.record_size = record_size;
  std::vector<char> tail(record_size);
  pc.Seek(f, pc.FileSize(f));
  pc.Read(f, tail.data());
  f.record_size = kept;
}

void LockWhenFree(platform::Pc& pc, platform::File& f, std::int32_t record) {
  for (int tries = 1;; ++tries) {
    const std::uint16_t result = Unchecked(pc, [&] { pc.LockRecord(f, record); });
    if (result == 0) return;
    if (result != platform::doserr::kLockViolation || tries == kMostLockTries) {
      pc.SetIoError(result);
      pc.CheckIo();
    }
    pc.Delay(kWaitMs);
  }
}

std::int32_t WriteFieldsAt(platform::Pc& pc, std::string_view file, std::uint16_t record_size, const char* name,
                           const std::vector<std::int32_t>& records, const std::vector<FieldChange>& fields) {
  platform::File f;
  pc.Assign(f, file);
  pc.Reset(f, record_size);
  const bool whole = WaitForWholeRecords(pc, f, record_size);
  const std::int32_t count = pc.FileSize(f);
  // The torn record's read stops the run before anything is written.
  if (!whole) ReadPartRecord(pc, f, record_size);
  char fresh[kUserNameLength];
  std::int32_t written = 0;
  for (const std::int32_t n : records) {
    if (n < 0 || n >= count) continue;  // shortened by another program since
    LockWhenFree(pc, f, n);
    pc.ReadPart(f, n, 0, fresh, kUserNameLength);  // from the disk, now that it is locked
    if (std::memcmp(fresh, name, kUserNameLength) == 0) {
      for (const FieldChange& field : fields) pc.WritePart(f, n, field.offset, field.bytes, field.width);
      ++written;
    }
    pc.UnlockRecord(f, n);
  }
  if (written > 0) pc.Commit(f);
  pc.Close(f);
  return written;
}

}  // namespace varnek
