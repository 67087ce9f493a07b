#include "records/rewrite.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace varnek {

namespace {

using platform::File;
using platform::FileStamp;

constexpr std::uint16_t kAccessDenied = 5;
constexpr std::uint16_t kSharingViolation = 32;
constexpr std::uint16_t kLockViolation = 33;
constexpr int kMaxPasses = 3;     // copies made afresh after writes inside the file
constexpr int kMaxSettles = 50;   // catch-ups and waits for one copy
constexpr int kMaxLockTries = 50;
constexpr int kMaxPartWaits = 3;  // looks at a short last record before it counts as torn
constexpr std::uint32_t kWaitMs = 100;

[[noreturn]] void Refuse(platform::Pc& pc, std::uint16_t code, platform::Site site = platform::Site::current()) {
  pc.SetIoError(code);
  pc.CheckIo(site);
  pc.RunError(code, site);  // not reached: the check above stops the run
}

// Runs one file operation with the I/O check off and returns its result.
template <typename Operation>
std::uint16_t Unchecked(platform::Pc& pc, Operation operation) {
  const bool checking = pc.IoChecking();
  pc.SetIoChecking(false);
  operation();
  pc.SetIoChecking(checking);
  return pc.IOResult();
}

constexpr std::uint16_t kBigRecord = 4096;       // records at least this big are copied in runs
constexpr std::int32_t kRunBytes = 1 << 20;      // the most one run copies at a time

// Whether the file's records are looked at only in part and copied in runs.
bool InRuns(const RecordRewrite& rw) {
  return rw.record_size >= kBigRecord && rw.carry_looks_at >= 0 && rw.carry_looks_at < rw.record_size;
}

// Reads what `carry` looks at of record i (from 1) into buffer.
void ReadLookedAt(platform::Pc& pc, const RecordRewrite& rw, File& source, std::int32_t i, void* buffer) {
  if (rw.carry_looks_at <= 0) return;
  pc.Seek(source, i - 1);
  source.record_size = static_cast<std::uint16_t>(rw.carry_looks_at);
  pc.Read(source, buffer);
  source.record_size = rw.record_size;
}

// Copies records `from` (from 1) to the end of the file into the copy; the
// number of the last record read. Only whole records are copied: a record
// that another program is appending right now is taken once it is whole.
// The percentage goes on record by record; records carried as they are
// gather into a run that is copied inside the kernel, at most kRunBytes at a
// time, so that the copy never runs far behind what is shown.
std::int32_t CopyOn(platform::Pc& pc, const RecordRewrite& rw, File& source, File& copy, std::int32_t from,
                    void* buffer) {
  pc.Seek(source, from - 1);
  const bool in_runs = InRuns(rw);
  const std::int32_t most = std::max<std::int32_t>(1, kRunBytes / rw.record_size);
  std::int32_t run_from = from;
  std::int32_t run = 0;
  auto copy_run = [&] {
    if (run == 0) return;
    pc.Seek(source, run_from - 1);
    pc.CopyRecords(source, copy, run);
    run = 0;
  };
  std::int32_t i = from;
  for (std::int32_t whole = pc.FileSize(source); i <= whole; ++i) {
    if (rw.before_read) rw.before_read(i);
    if (!in_runs) {
      pc.Read(source, buffer);
      if (const void* out = rw.carry(i, buffer)) pc.Write(copy, out);
    } else {
      ReadLookedAt(pc, rw, source, i, buffer);
      const void* out = rw.carry(i, buffer);
      if (out == buffer) {
        if (run == 0) run_from = i;
        if (++run == most) copy_run();
      } else {
        copy_run();
        if (out != nullptr) pc.Write(copy, out);
      }
    }
    if (i == whole) {
      copy_run();
      whole = pc.FileSize(source);  // appended meanwhile
    }
  }
  copy_run();
  return i - 1;
}

// Bytes past the last whole record: a record being appended, or a torn tail.
bool PartRecordAtEnd(platform::Pc& pc, File& source) {
  return pc.Stamp(source).size % source.record_size != 0;
}

// Whether the copy still holds what the file's first `records` records make
// of it: another program may have written anywhere while it was copied.
bool CopyStillRight(platform::Pc& pc, const RecordRewrite& rw, File& source, File& copy, std::int32_t records,
                    void* buffer, void* copied) {
  if (pc.FileSize(source) < records) return false;
  pc.Seek(source, 0);
  pc.Seek(copy, 0);
  for (std::int32_t i = 1; i <= records; ++i) {
    pc.Read(source, buffer);
    const void* out = rw.carry(i, buffer);
    if (out == nullptr) continue;
    pc.Read(copy, copied);
    if (std::memcmp(out, copied, rw.record_size) != 0) return false;
  }
  return true;
}

void LockWhenFree(platform::Pc& pc, File& f, std::int32_t record) {
  for (int tries = 1;; ++tries) {
    const std::uint16_t result = Unchecked(pc, [&] { pc.LockRecord(f, record); });
    if (result == 0) return;
    if (result != kLockViolation || tries == kMaxLockTries) Refuse(pc, result);
    pc.Delay(kWaitMs);
  }
}

// The copy has proved the file whole; the records it changed are written
// where they lie instead, each read again and written under a lock of its
// bytes, as the programs that hold the file open write theirs.
std::int32_t WriteInPlace(platform::Pc& pc, const RecordRewrite& rw, File& source, File& copy, void* buffer) {
  pc.Close(copy);
  pc.Erase(copy);
  const std::int32_t count = pc.FileSize(source);
  for (std::int32_t n = 0; n < count; ++n) {
    pc.Seek(source, n);
    pc.Read(source, buffer);
    if (rw.carry(n + 1, buffer) == buffer) continue;
    LockWhenFree(pc, source, n);
    pc.Seek(source, n);
    pc.Read(source, buffer);
    const void* out = rw.carry(n + 1, buffer);
    if (out != buffer && out != nullptr) {
      pc.Seek(source, n);
      pc.Write(source, out);
    }
    pc.UnlockRecord(source, n);
  }
  pc.Commit(source);
  pc.Close(source);
  return count;
}

enum class Settled { Replaced, InPlace, CopyAgain };

// Brings a finished copy to the file's place: records appended meanwhile are
// added to it, a holder of the file is waited for or written around.
Settled Settle(platform::Pc& pc, const RecordRewrite& rw, File& source, File& copy, FileStamp stamp,
               std::int32_t read, std::vector<std::uint8_t>& buffer, std::int32_t& records) {
  std::vector<std::uint8_t> copied(rw.record_size);
  int part_waits = 0;
  for (int settle = 1; settle <= kMaxSettles; ++settle) {
    if (PartRecordAtEnd(pc, source)) {
      // A record being appended is whole within moments; a tail that stays
      // short is torn, and its read stops the run before anything changed.
      if (++part_waits <= kMaxPartWaits) {
        pc.Delay(kWaitMs);
        continue;
      }
      if (rw.before_read) rw.before_read(read + 1);
      pc.Seek(source, read);
      pc.Read(source, buffer.data());
    }
    const FileStamp now = pc.Stamp(source);
    if (now != stamp) {
      if (!CopyStillRight(pc, rw, source, copy, read, buffer.data(), copied.data())) return Settled::CopyAgain;
      stamp = now;
      read = CopyOn(pc, rw, source, copy, read + 1, buffer.data());
      continue;
    }
    records = pc.FileSize(copy);
    pc.Commit(copy);
    const std::uint16_t result = Unchecked(pc, [&] { pc.ReplaceFile(copy, source, stamp); });
    if (result == 0) return Settled::Replaced;
    if (result == kSharingViolation && rw.in_place_when_held) {
      records = WriteInPlace(pc, rw, source, copy, buffer.data());
      return Settled::InPlace;
    }
    if (result == kSharingViolation) {
      pc.Delay(kWaitMs);
      continue;
    }
    // Refused because the file was written to meanwhile: caught up above.
    if (result == kAccessDenied && pc.Stamp(source) != stamp) continue;
    Refuse(pc, result);
  }
  Refuse(pc, kAccessDenied);
}

}  // namespace

Rewritten RewriteRecordFile(platform::Pc& pc, const RecordRewrite& rw, std::int32_t& records) {
  File source;
  File copy;
  pc.Assign(source, rw.file);
  pc.Assign(copy, rw.temp_file);
  pc.Reset(source, rw.record_size);
  // A temporary file left by an earlier stop is removed and made anew, never
  // written through a link.
  pc.RewriteScratch(copy, rw.record_size);
  if (rw.opened) rw.opened();
  std::vector<std::uint8_t> buffer(rw.record_size);
  for (int pass = 1;; ++pass) {
    const FileStamp stamp = pc.Stamp(source);
    const std::int32_t read = CopyOn(pc, rw, source, copy, 1, buffer.data());
    switch (Settle(pc, rw, source, copy, stamp, read, buffer, records)) {
      case Settled::Replaced:
        return Rewritten::Replaced;
      case Settled::InPlace:
        return Rewritten::InPlace;
      case Settled::CopyAgain:
        break;
    }
    if (pass == kMaxPasses) Refuse(pc, kAccessDenied);
    pc.RewriteScratch(copy, rw.record_size);
  }
}

}  // namespace varnek
