// Record files: fixed-size records on a DOS handle, opened with the open mode.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/runtime/state.h"

namespace platform {
namespace {

constexpr std::uint16_t kReadShort = 100;
constexpr std::uint16_t kWriteShort = 101;
constexpr std::uint16_t kNotBound = 102;
constexpr std::uint16_t kNotOpen = 103;
constexpr std::uint16_t kOutOfRange = 131;  // a record number or size the file calls cannot hold

std::string NameOf(const File& f) { return std::string(f.name.data(), strnlen(f.name.data(), f.name.size())); }

bool IsOpen(const File& f) { return f.mode == FileMode::InOut || f.mode == FileMode::Input || f.mode == FileMode::Output; }

// A read or write of an open record file that came short: the run's last
// failure, with where it began, what it asked and how far it got.
void NoteShort(PcState& s, const File& f, FileOperation operation, std::uint16_t code, std::int64_t wanted,
               std::int64_t done) {
  const auto handle = static_cast<std::uint16_t>(f.handle);
  const OpenHandle* h = dos::Lookup(s, handle);
  dos::NoteHandleFailure(s, handle,
                         {.operation = operation,
                          .error = code,
                          .at = h != nullptr ? h->position - done : -1,
                          .wanted = wanted,
                          .done = done,
                          .record_size = f.record_size});
}

// A name longer than the file record holds opens nothing.
void NoteTooLong(PcState& s, const File& f, FileOperation operation) {
  dos::NoteFailure(s, {.operation = operation,
                       .dos_name = NameOf(f),
                       .error = doserr::kPathNotFound,
                       .name_too_long = true});
}

// True when the operation may go on: nothing pending, and the file open.
bool Ready(PcState& s, File& f) {
  if (s.io_result) return false;
  if (IsOpen(f)) return true;
  s.io_result = f.mode == FileMode::Unbound ? kNotBound : kNotOpen;
  return false;
}

bool ReadyClosed(PcState& s, File& f) {
  if (s.io_result) return false;
  if (f.mode == FileMode::Closed && f.name_too_long) {
    s.io_result = doserr::kPathNotFound;
    NoteTooLong(s, f, FileOperation::Rename);
    return false;
  }
  if (f.mode == FileMode::Closed) return true;
  s.io_result = f.mode == FileMode::Unbound ? kNotBound : kNotOpen;
  return false;
}

void CloseIfOpen(PcState& s, File& f) {
  if (!IsOpen(f)) return;
  if (f.handle >= kFirstFileHandle) dos::Close(s, static_cast<std::uint16_t>(f.handle));
  f.handle = -1;
  f.mode = FileMode::Closed;
}

void SetName(File& f, std::string_view name) {
  f.name_too_long = name.size() > f.name.size() - 1;
  f.name.fill(0);
  std::memcpy(f.name.data(), name.data(), std::min<std::size_t>(name.size(), f.name.size() - 1));
}

}  // namespace

std::uint8_t Pc::GetFileMode() const { return state_->file_mode; }
void Pc::SetFileMode(std::uint8_t mode) { state_->file_mode = mode; }

void Pc::Assign(File& f, std::string_view name) {
  f.handle = -1;
  f.mode = FileMode::Closed;
  f.record_size = 128;
  SetName(f, name);
}

namespace {
// Opens (or, with `create`, creates) the bound file; an open file is closed
// first. An empty name is standard input (standard output when creating).
void OpenRecordFile(PcState& s, File& f, std::uint16_t record_size, bool create, bool scratch = false) {
  if (s.io_result) return;
  if (f.mode == FileMode::Unbound) {
    s.io_result = kNotBound;
    return;
  }
  CloseIfOpen(s, f);
  std::string name = NameOf(f);
  std::uint16_t handle = create ? 1 : 0;
  if (f.name_too_long) NoteTooLong(s, f, create ? FileOperation::Create : FileOperation::Open);
  std::uint16_t e = f.name_too_long ? doserr::kPathNotFound
                    : name.empty()    ? 0
                    : create && scratch ? dos::CreateScratch(s, name, handle)
                    : create          ? dos::Create(s, name, handle)
                                      : dos::Open(s, name, s.file_mode, handle);
  if (e) {
    s.io_result = e;
    return;
  }
  f.handle = static_cast<std::int16_t>(handle);
  f.mode = FileMode::InOut;
  f.record_size = record_size;
}
}  // namespace

void Pc::Reset(File& f, std::uint16_t record_size, Site site) {
  OpenRecordFile(*state_, f, record_size, false);
  AfterIo(site);
}

void Pc::Rewrite(File& f, std::uint16_t record_size, Site site) {
  OpenRecordFile(*state_, f, record_size, true);
  AfterIo(site);
}

void Pc::RewriteScratch(File& f, std::uint16_t record_size, Site site) {
  OpenRecordFile(*state_, f, record_size, true, true);
  AfterIo(site);
}

void Pc::Read(File& f, void* record, Site site) {
  auto& s = *state_;
  if (Ready(s, f)) {
    std::uint16_t got = 0;
    std::uint16_t e = dos::Read(s, static_cast<std::uint16_t>(f.handle), record, f.record_size, got);
    if (e) {
      s.io_result = e;
    } else if (got != f.record_size) {
      s.io_result = kReadShort;
      NoteShort(s, f, FileOperation::Read, kReadShort, f.record_size, got);
    }
  }
  AfterIo(site);
}

void Pc::Write(File& f, const void* record, Site site) {
  auto& s = *state_;
  if (Ready(s, f)) {
    std::uint16_t written = 0;
    std::uint16_t e = dos::Write(s, static_cast<std::uint16_t>(f.handle), record, f.record_size, written);
    if (e) {
      s.io_result = e;
    } else if (written != f.record_size) {
      s.io_result = kWriteShort;
      NoteShort(s, f, FileOperation::Write, kWriteShort, f.record_size, written);
    }
  }
  AfterIo(site);
}

void Pc::CopyRecords(File& from, File& to, std::int32_t records, Site site) {
  auto& s = *state_;
  if (Ready(s, from) && Ready(s, to)) {
    const std::int64_t bytes = static_cast<std::int64_t>(records) * from.record_size;
    std::int64_t copied = 0;
    bool short_write = false;
    if (records < 0 || from.record_size != to.record_size) {
      s.io_result = kOutOfRange;
    } else if (std::uint16_t e = dos::CopyRange(s, static_cast<std::uint16_t>(from.handle),
                                                static_cast<std::uint16_t>(to.handle), bytes, copied, short_write)) {
      s.io_result = e;
    } else if (copied != bytes) {
      s.io_result = short_write ? kWriteShort : kReadShort;
      // A short read is the source's end; a short write the copy's disk.
      if (short_write) NoteShort(s, to, FileOperation::Write, kWriteShort, bytes, copied);
      else NoteShort(s, from, FileOperation::Read, kReadShort, bytes, copied);
    }
  }
  AfterIo(site);
}

void Pc::Seek(File& f, std::int32_t record, Site site) {
  auto& s = *state_;
  if (Ready(s, f)) {
    std::int64_t pos = 0;
    std::int64_t offset = static_cast<std::int64_t>(record) * f.record_size;
    if (record < 0) s.io_result = kOutOfRange;
    else if (std::uint16_t e = dos::Seek(s, static_cast<std::uint16_t>(f.handle), offset, 0, pos))
      s.io_result = e;
  }
  AfterIo(site);
}

std::int32_t Pc::FileSize(File& f, Site site) {
  auto& s = *state_;
  std::int32_t records = 0;
  if (Ready(s, f)) {
    std::int64_t length = 0;
    if (std::uint16_t e = dos::Length(s, static_cast<std::uint16_t>(f.handle), length)) s.io_result = e;
    else if (length / f.record_size > INT32_MAX) s.io_result = kOutOfRange;  // never cut down
    else records = static_cast<std::int32_t>(length / f.record_size);
  }
  AfterIo(site);
  return records;
}

bool Pc::Eof(File& f, Site site) {
  auto& s = *state_;
  bool end = true;
  if (Ready(s, f)) {
    std::int64_t length = 0, pos = 0;
    auto h = static_cast<std::uint16_t>(f.handle);
    if (std::uint16_t e = dos::Length(s, h, length)) s.io_result = e;
    else if (std::uint16_t e2 = dos::Seek(s, h, 0, 1, pos)) s.io_result = e2;
    else end = pos >= length;
  }
  AfterIo(site);
  return end;
}

std::int32_t Pc::BlockRead(File& f, void* buffer, std::int32_t records, Site site) {
  auto& s = *state_;
  std::int32_t read = 0;
  if (Ready(s, f)) {
    std::size_t got = 0;
    if (records < 0) s.io_result = kOutOfRange;
    else if (std::uint16_t e = dos::ReadThrough(s, static_cast<std::uint16_t>(f.handle), buffer,
                                                static_cast<std::size_t>(records) * f.record_size, got))
      s.io_result = e;
    else {
      read = static_cast<std::int32_t>(got / f.record_size);
      // The position stays at a record's start: a part record at the end is
      // read again by the next call.
      std::int64_t pos = 0;
      if (got % f.record_size != 0)
        dos::Seek(s, static_cast<std::uint16_t>(f.handle), -static_cast<std::int64_t>(got % f.record_size), 1, pos);
    }
  }
  AfterIo(site);
  return read;
}

void Pc::BlockWrite(File& f, const void* buffer, std::int32_t records, Site site) {
  auto& s = *state_;
  if (Ready(s, f)) {
    const std::size_t bytes = static_cast<std::size_t>(std::max(records, 0)) * f.record_size;
    std::size_t written = 0;
    if (records < 0) s.io_result = kOutOfRange;
    else if (std::uint16_t e = dos::WriteThrough(s, static_cast<std::uint16_t>(f.handle), buffer, bytes, written))
      s.io_result = e;
    else if (written != bytes) {
      s.io_result = kWriteShort;
      NoteShort(s, f, FileOperation::Write, kWriteShort, static_cast<std::int64_t>(bytes),
                static_cast<std::int64_t>(written));
    }
  }
  AfterIo(site);
}

std::int64_t Pc::BlockAppend(File& f, const void* buffer, std::int32_t records, Site site) {
  auto& s = *state_;
  std::int64_t at = -1;
  if (Ready(s, f)) {
    const std::size_t bytes = static_cast<std::size_t>(std::max(records, 0)) * f.record_size;
    std::size_t written = 0;
    if (records < 0) s.io_result = kOutOfRange;
    else if (std::uint16_t e = dos::Append(s, static_cast<std::uint16_t>(f.handle), buffer, bytes, at, written))
      s.io_result = e;
    else if (written != bytes) s.io_result = kWriteShort;
  }
  AfterIo(site);
  return at;
}

namespace {
// Moves to byte `offset` of record n: false (with the pending result set)
// when that place cannot be reached.
bool SeekPart(PcState& s, File& f, std::int32_t record, std::uint16_t offset) {
  if (!Ready(s, f)) return false;
  if (record < 0) {
    s.io_result = kOutOfRange;
    return false;
  }
  std::int64_t pos = 0;
  const std::int64_t at = static_cast<std::int64_t>(record) * f.record_size + offset;
  if (std::uint16_t e = dos::Seek(s, static_cast<std::uint16_t>(f.handle), at, 0, pos)) {
    s.io_result = e;
    return false;
  }
  return true;
}
}  // namespace

void Pc::ReadPart(File& f, std::int32_t record, std::uint16_t offset, void* bytes, std::uint16_t count, Site site) {
  auto& s = *state_;
  if (SeekPart(s, f, record, offset)) {
    std::uint16_t got = 0;
    if (std::uint16_t e = dos::Read(s, static_cast<std::uint16_t>(f.handle), bytes, count, got)) {
      s.io_result = e;
    } else if (got != count) {
      s.io_result = kReadShort;
      NoteShort(s, f, FileOperation::Read, kReadShort, count, got);
    }
  }
  AfterIo(site);
}

void Pc::WritePart(File& f, std::int32_t record, std::uint16_t offset, const void* bytes, std::uint16_t count,
                   Site site) {
  auto& s = *state_;
  if (SeekPart(s, f, record, offset)) {
    std::size_t written = 0;
    if (std::uint16_t e = dos::WriteThrough(s, static_cast<std::uint16_t>(f.handle), bytes, count, written)) {
      s.io_result = e;
    } else if (written != count) {
      s.io_result = kWriteShort;
      NoteShort(s, f, FileOperation::Write, kWriteShort, count, static_cast<std::int64_t>(written));
    }
  }
  AfterIo(site);
}

void Pc::Truncate(File& f, Site site) {
  auto& s = *state_;
  if (Ready(s, f)) {
    std::uint16_t written = 0;
    if (std::uint16_t e = dos::Write(s, static_cast<std::uint16_t>(f.handle), nullptr, 0, written)) s.io_result = e;
  }
  AfterIo(site);
}

namespace {
HostFile HostFileOf(PcState& s, File& file) {
  OpenHandle* h = IsOpen(file) && file.handle >= 0 ? dos::Lookup(s, static_cast<std::uint16_t>(file.handle)) : nullptr;
  return h != nullptr ? h->file : kNoFile;
}
}  // namespace

FileAccess Pc::AccessOf(File& f) {
  const HostFile h = HostFileOf(*state_, f);
  return h != kNoFile ? host::AccessOf(h) : FileAccess{};
}

void Pc::GiveAccess(File& f, const FileAccess& access) {
  const HostFile h = HostFileOf(*state_, f);
  if (h != kNoFile) host::GiveAccess(h, access);
}

bool Pc::HoldersVisible(File& f) {
  OpenHandle* h = IsOpen(f) && f.handle >= 0 ? dos::Lookup(*state_, static_cast<std::uint16_t>(f.handle)) : nullptr;
  return h != nullptr && h->file != kNoFile && host::HoldersVisible(h->file);
}

FileStamp Pc::Stamp(File& f, Site site) {
  auto& s = *state_;
  FileStamp stamp;
  if (Ready(s, f)) {
    if (std::uint16_t e = dos::Stamp(s, static_cast<std::uint16_t>(f.handle), stamp)) s.io_result = e;
  }
  AfterIo(site);
  return stamp;
}

namespace {
void LockRange(PcState& s, File& f, std::int32_t first, std::int32_t count, bool lock) {
  if (!Ready(s, f)) return;
  if (first < 0 || count < 1) {
    s.io_result = kOutOfRange;
    return;
  }
  const std::int64_t at = static_cast<std::int64_t>(first) * f.record_size;
  const std::int64_t length = static_cast<std::int64_t>(count) * f.record_size;
  if (std::uint16_t e = dos::Lock(s, static_cast<std::uint16_t>(f.handle), at, length, lock)) {
    s.io_result = e;
    s.last_failure.record_size = f.record_size;  // so that it is said as a record
    s.last_failure.wanted = length;
  }
}
}  // namespace

void Pc::LockRecord(File& f, std::int32_t record, Site site) {
  LockRange(*state_, f, record, 1, true);
  AfterIo(site);
}

void Pc::UnlockRecord(File& f, std::int32_t record, Site site) {
  LockRange(*state_, f, record, 1, false);
  AfterIo(site);
}

void Pc::LockRecords(File& f, std::int32_t first, std::int32_t count, Site site) {
  LockRange(*state_, f, first, count, true);
  AfterIo(site);
}

void Pc::UnlockRecords(File& f, std::int32_t first, std::int32_t count, Site site) {
  LockRange(*state_, f, first, count, false);
  AfterIo(site);
}

void Pc::Close(File& f, Site site) {
  auto& s = *state_;
  if (Ready(s, f)) {
    std::uint16_t e = 0;
    if (f.handle >= kFirstFileHandle) e = dos::Close(s, static_cast<std::uint16_t>(f.handle));
    f.handle = -1;
    f.mode = FileMode::Closed;
    if (e) s.io_result = e;
  }
  AfterIo(site);
}

void Pc::Commit(File& f, Site site) {
  auto& s = *state_;
  if (Ready(s, f)) {
    // The flush may take a moment: the screen is shown as it is now (the
    // last percentage of a copy), as at a wait.
    s.host.Present(View());
    if (std::uint16_t e = dos::Commit(s, static_cast<std::uint16_t>(f.handle))) s.io_result = e;
  }
  AfterIo(site);
}

void Pc::Erase(File& f, Site site) {
  auto& s = *state_;
  if (ReadyClosed(s, f)) {
    if (std::uint16_t e = dos::Delete(s, NameOf(f))) s.io_result = e;
  }
  AfterIo(site);
}

namespace {
// Moves a closed file to another name with one of DOS's two moves; on
// success the file carries the new name.
void MoveFile(PcState& s, File& f, std::string_view to,
              std::uint16_t (*move)(DosState&, std::string_view, std::string_view)) {
  if (!ReadyClosed(s, f)) return;
  if (std::uint16_t e = move(s, NameOf(f), to)) s.io_result = e;
  else SetName(f, to);
}
}  // namespace

void Pc::Rename(File& f, std::string_view new_name, Site site) {
  MoveFile(*state_, f, new_name, dos::Rename);
  AfterIo(site);
}

void Pc::ReplaceFile(File& source, std::string_view target, Site site) {
  MoveFile(*state_, source, target, dos::Replace);
  AfterIo(site);
}

void Pc::ReplaceFile(File& copy, File& original, const FileStamp& expected, Site site) {
  auto& s = *state_;
  if (Ready(s, copy) && Ready(s, original)) {
    std::uint16_t e = dos::ReplaceOriginal(s, static_cast<std::uint16_t>(copy.handle),
                                           static_cast<std::uint16_t>(original.handle), expected);
    if (!e) {
      std::uint16_t closed_original = dos::CloseReplaced(s, static_cast<std::uint16_t>(original.handle));
      std::uint16_t closed_copy = dos::Close(s, static_cast<std::uint16_t>(copy.handle));
      original.handle = copy.handle = -1;
      original.mode = copy.mode = FileMode::Closed;
      copy.name = original.name;
      copy.name_too_long = original.name_too_long;
      e = closed_copy ? closed_copy : closed_original;
    }
    if (e) s.io_result = e;
  }
  AfterIo(site);
}

}  // namespace platform
