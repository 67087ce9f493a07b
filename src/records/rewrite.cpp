#include "records/rewrite.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "records/form_record.h"
#include "records/in_place.h"

namespace varnek {

namespace {

using platform::File;
using platform::FileStamp;

using platform::doserr::kAccessDenied;
using platform::doserr::kSharingViolation;
constexpr int kMaxPasses = 3;    // copies made afresh after writes inside the file
constexpr int kMaxSettles = 50;  // catch-ups for one copy
constexpr std::int32_t kRunRecords = (1 << 20) / kFormRecordSize;  // the most one run copies at a time

[[noreturn]] void Refuse(platform::Pc& pc, std::uint16_t code, platform::Site site = platform::Site::current()) {
  pc.SetIoError(code);
  pc.CheckIo(site);
  pc.RunError(code, site);  // not reached: the check above stops the run
}

// Copies records `from` (from 1) to the end of the file into the copy;
// the number of the last record read, or 0 when the record left out no
// longer holds the name and level the list shows. Only whole records are
// copied: a record that another program is appending right now is taken
// once it is whole. The percentage goes on record by record; the records
// are copied in runs, at most a megabyte at a time, so that the copy never
// runs far behind what is shown.
std::int32_t CopyOn(platform::Pc& pc, const RecordCopy& rc, File& source, File& copy, std::int32_t from) {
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
    if (rc.before_read) rc.before_read(i);
    if (i == rc.skipped) {
      copy_run();
      char head[kRecordHeadSize];
      pc.ReadPart(source, i - 1, 0, head, kRecordHeadSize);
      if (std::memcmp(head, rc.head, kRecordHeadSize) != 0) return 0;
    } else {
      if (run == 0) run_from = i;
      if (++run == kRunRecords) copy_run();
    }
    if (i == whole) {
      copy_run();
      whole = pc.FileSize(source);  // appended meanwhile
    }
  }
  copy_run();
  return i - 1;
}

// Whether the copy still holds what the file's first `records` records make
// of it: another program may have written anywhere while it was copied.
bool CopyStillRight(platform::Pc& pc, const RecordCopy& rc, File& source, File& copy, std::int32_t records,
                    std::vector<std::uint8_t>& buffer, std::vector<std::uint8_t>& copied) {
  if (pc.FileSize(source) < records) return false;
  pc.Seek(source, 0);
  pc.Seek(copy, 0);
  for (std::int32_t i = 1; i <= records; ++i) {
    pc.Read(source, buffer.data());
    if (i == rc.skipped) continue;
    pc.Read(copy, copied.data());
    if (buffer != copied) return false;
  }
  return true;
}

// Whether the name RECORDS.DAT still leads to the file that was copied.
bool SameFileAtName(platform::Pc& pc, File& source) {
  File named;
  pc.Assign(named, kRecordFile);
  if (Unchecked(pc, [&] { pc.Reset(named, kFormRecordSize); }) != 0) return false;
  const FileStamp there = pc.Stamp(named);
  pc.Close(named);
  const FileStamp held = pc.Stamp(source);
  return there.device == held.device && there.inode == held.inode;
}

enum class Settled { Replaced, Held, NotThere, CopyAgain };

// Brings a finished copy to the file's place: records appended meanwhile are
// added to it; a holder of the file is left to the caller.
Settled Settle(platform::Pc& pc, const RecordCopy& rc, File& source, File& copy, FileStamp stamp,
               std::int32_t read, std::int32_t& records) {
  std::vector<std::uint8_t> buffer(kFormRecordSize), copied(kFormRecordSize);
  for (int settle = 1; settle <= kMaxSettles; ++settle) {
    if (!WaitForWholeRecords(pc, source, kFormRecordSize)) {
      // A tail that stays short is torn: its read stops the run before
      // anything changed.
      if (rc.before_read) rc.before_read(read + 1);
      pc.Seek(source, read);
      pc.Read(source, buffer.data());
    }
    const FileStamp now = pc.Stamp(source);
    if (now != stamp) {
      if (!CopyStillRight(pc, rc, source, copy, read, buffer, copied)) return Settled::CopyAgain;
      stamp = now;
      read = CopyOn(pc, rc, source, copy, read + 1);
      if (read == 0) return Settled::NotThere;
      continue;
    }
    records = pc.FileSize(copy);
    pc.Commit(copy);
    const std::uint16_t result = Unchecked(pc, [&] { pc.ReplaceFile(copy, source, stamp); });
    if (result == 0) return Settled::Replaced;
    if (result == kSharingViolation) return Settled::Held;
    // Refused because the file was written to meanwhile: caught up above.
    if (result == kAccessDenied && pc.Stamp(source) != stamp) continue;
    // Another file has taken the name: the record is not there to delete.
    if (result == kAccessDenied && !SameFileAtName(pc, source)) return Settled::NotThere;
    Refuse(pc, result);
  }
  pc.Fail(source, platform::FileOperation::Replace, kAccessDenied);  // it kept changing
}

}  // namespace

Copied DeleteByCopy(platform::Pc& pc, const RecordCopy& rc, std::int32_t& records) {
  File source;
  File copy;
  pc.Assign(source, kRecordFile);
  pc.Assign(copy, kRecordTempFile);
  pc.Reset(source, kFormRecordSize);
  // A temporary file left by an earlier stop is removed and made anew, never
  // written through a link.
  pc.RewriteScratch(copy, kFormRecordSize);
  if (rc.opened) rc.opened();
  auto give_up = [&](Copied why) {
    pc.Close(copy);
    pc.Erase(copy);
    pc.Close(source);
    return why;
  };
  for (int pass = 1;; ++pass) {
    const FileStamp stamp = pc.Stamp(source);
    const std::int32_t read = CopyOn(pc, rc, source, copy, 1);
    if (read == 0) return give_up(Copied::NotThere);
    switch (Settle(pc, rc, source, copy, stamp, read, records)) {
      case Settled::Replaced:
        return Copied::Replaced;
      case Settled::Held:
        return give_up(Copied::Held);
      case Settled::NotThere:
        return give_up(Copied::NotThere);
      case Settled::CopyAgain:
        break;
    }
    if (pass == kMaxPasses) pc.Fail(source, platform::FileOperation::Replace, kAccessDenied);  // it kept changing
    pc.RewriteScratch(copy, kFormRecordSize);
  }
}

}  // namespace varnek
