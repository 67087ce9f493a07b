#include "records/trash.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "records/checksum.h"
#include "records/in_place.h"

namespace varnek {

namespace {

using platform::File;

// The file: a header, then entries of a fixed size, each its facts and the
// record. Facts: 0 magic (8)  8 number  12 state  16 record number
// 20 name (25)  48 year  50 month, day, hour, minute, second  56 mode
// 60 group  64 the record's checksum  496 the facts' checksum (the state
// taken as 0: it alone is written again, one byte at a time).
constexpr char kMagic[16] = "VARNEK TRASH\x1a";
constexpr std::uint32_t kVersion = 1;
constexpr std::int32_t kHeaderSize = 512;
constexpr std::int32_t kFactsSize = 512;
constexpr std::int32_t kEntrySize = kFactsSize + kFormRecordSize;
constexpr char kEntryMagic[8] = {'V', 'K', 'T', 'R', 'A', 'S', 'H', '1'};
constexpr std::int32_t kStateAt = 12;
constexpr std::int32_t kFactsChecksumAt = 496;
constexpr int kMostGone = 100;  // entries no longer offered before the file is written anew without them
constexpr const char* kTrashCopy = "$$DEL$$.VK";

enum class State : char { Pending = 'P', Kept = 'K', Dropped = 'D', Taken = 'T', Expired = 'X' };

struct Facts {
  std::int64_t at = 0;  // where the entry lies in the file
  State state = State::Pending;
  std::uint64_t record_checksum = 0;
  TrashEntry entry;
};

std::uint64_t FactsChecksum(const char* facts) {
  std::array<char, kFactsChecksumAt> copy;
  std::memcpy(copy.data(), facts, copy.size());
  copy[kStateAt] = 0;
  return Checksum(copy.data(), copy.size());
}

class TrashFile {
 public:
  explicit TrashFile(platform::Pc& pc) : pc_(pc) {}
  ~TrashFile() {
    if (file_.mode == platform::FileMode::InOut) Unchecked(pc_, [&] { pc_.Close(file_); });
  }
  TrashFile(const TrashFile&) = delete;
  TrashFile& operator=(const TrashFile&) = delete;

  // Opens the trash; with `access`, makes it with that access where there
  // is none. False when there is none.
  bool Open(const platform::FileAccess* access) {
    if (pc_.FindFirst(kTrashFile, 0) != 0) {
      if (access == nullptr) return false;
      pc_.Assign(file_, kTrashFile);
      pc_.Rewrite(file_, 1);
      pc_.GiveAccess(file_, *access);
      WriteHeader(1);
      pc_.Commit(file_);  // the trash and its name are on the disk
    } else {
      pc_.Assign(file_, kTrashFile);
      pc_.Reset(file_, 1);
    }
    ReadAll();
    return true;
  }

  std::vector<Facts>& entries() { return entries_; }
  std::uint32_t next() const { return next_; }

  void Append(const Facts& facts, const FormRecord& bytes) {
    std::vector<char> entry(kEntrySize);
    Encode(facts, entry.data());
    std::memcpy(entry.data() + kFactsSize, &bytes, kFormRecordSize);
    const std::int64_t at = kHeaderSize + static_cast<std::int64_t>(entries_.size()) * kEntrySize;
    // An entry a crash cut short is no entry: the new one takes its place.
    pc_.Seek(file_, static_cast<std::int32_t>(at));
    pc_.Truncate(file_);
    WriteBytesAt(pc_, file_, at, entry.data(), kEntrySize);
    pc_.Commit(file_);
    WriteHeader(facts.entry.number + 1);
    pc_.Commit(file_);
    Facts kept = facts;
    kept.at = at;
    entries_.push_back(kept);
  }

  void SetState(Facts& facts, State state) {
    facts.state = state;
    const char c = static_cast<char>(state);
    WriteBytesAt(pc_, file_, facts.at + kStateAt, &c, 1);
  }

  bool ReadRecord(const Facts& facts, FormRecord& bytes) {
    return ReadBytesAt(pc_, file_, facts.at + kFactsSize, &bytes, kFormRecordSize) == kFormRecordSize &&
           Checksum(&bytes, kFormRecordSize) == facts.record_checksum;
  }

  // Only the newest kMostKept kept records are offered.
  void Expire() {
    int kept = 0;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
      if (it->state == State::Kept && ++kept > kMostKept) SetState(*it, State::Expired);
  }

  void Commit() { pc_.Commit(file_); }

  // Writes the trash anew without the entries no longer offered, once
  // there are enough of them, and puts it in the old one's place whole.
  void DropTheGone() {
    const auto gone = std::count_if(entries_.begin(), entries_.end(), [](const Facts& f) {
      return f.state != State::Kept && f.state != State::Pending;
    });
    if (gone < kMostGone) return;
    File copy;
    pc_.Assign(copy, kTrashCopy);
    pc_.RewriteScratch(copy, 1);
    pc_.GiveAccess(copy, pc_.AccessOf(file_));
    std::vector<char> entry(kEntrySize);
    std::vector<Facts> left;
    std::int64_t at = kHeaderSize;
    WriteBytesAt(pc_, copy, 0, Header(next_).data(), kHeaderSize);
    for (const Facts& f : entries_) {
      if (f.state != State::Kept && f.state != State::Pending) continue;
      ReadBytesAt(pc_, file_, f.at, entry.data(), kEntrySize);
      WriteBytesAt(pc_, copy, at, entry.data(), kEntrySize);
      left.push_back(f);
      left.back().at = at;
      at += kEntrySize;
    }
    pc_.Commit(copy);
    pc_.Close(copy);
    pc_.Close(file_);
    pc_.ReplaceFile(copy, kTrashFile);
    pc_.Assign(file_, kTrashFile);
    pc_.Reset(file_, 1);
    entries_ = std::move(left);
  }

  // Every entry goes; the header keeps the next number.
  void Empty() {
    pc_.Seek(file_, kHeaderSize);
    pc_.Truncate(file_);
    WriteHeader(next_);
    pc_.Commit(file_);
    entries_.clear();
  }

 private:
  static std::array<char, kHeaderSize> Header(std::uint32_t next) {
    std::array<char, kHeaderSize> header{};
    std::memcpy(header.data(), kMagic, sizeof kMagic);
    PutField<std::uint32_t>(&header[16], kVersion);
    PutField<std::uint32_t>(&header[20], next);
    PutField<std::uint64_t>(&header[24], Checksum(header.data(), 24));
    return header;
  }

  void WriteHeader(std::uint32_t next) {
    next_ = next;
    WriteBytesAt(pc_, file_, 0, Header(next).data(), kHeaderSize);
  }

  static void Encode(const Facts& f, char* p) {
    std::memset(p, 0, kFactsSize);
    std::memcpy(p, kEntryMagic, sizeof kEntryMagic);
    PutField<std::uint32_t>(p + 8, f.entry.number);
    p[kStateAt] = static_cast<char>(f.state);
    PutField<std::int32_t>(p + 16, f.entry.record);
    std::memcpy(p + 20, f.entry.name.data(), std::min<std::size_t>(f.entry.name.size(), kUserNameLength));
    PutField<std::uint16_t>(p + 48, f.entry.when.year);
    p[50] = static_cast<char>(f.entry.when.month);
    p[51] = static_cast<char>(f.entry.when.day);
    p[52] = static_cast<char>(f.entry.when.hour);
    p[53] = static_cast<char>(f.entry.when.minute);
    p[54] = static_cast<char>(f.entry.when.second);
    PutField<std::uint32_t>(p + 56, f.entry.access.mode);
    PutField<std::uint32_t>(p + 60, f.entry.access.group);
    PutField<std::uint64_t>(p + 64, f.record_checksum);
    PutField<std::uint64_t>(p + kFactsChecksumAt, FactsChecksum(p));
  }

  static bool Decode(const char* p, std::int64_t at, Facts& f) {
    if (std::memcmp(p, kEntryMagic, sizeof kEntryMagic) != 0) return false;
    if (GetField<std::uint64_t>(p + kFactsChecksumAt) != FactsChecksum(p)) return false;
    f.at = at;
    f.state = static_cast<State>(p[kStateAt]);
    f.entry.number = GetField<std::uint32_t>(p + 8);
    f.entry.record = GetField<std::int32_t>(p + 16);
    f.entry.name.assign(p + 20, kUserNameLength);
    f.entry.when = {GetField<std::uint16_t>(p + 48),
                    static_cast<std::uint8_t>(p[50]),
                    static_cast<std::uint8_t>(p[51]),
                    static_cast<std::uint8_t>(p[52]),
                    static_cast<std::uint8_t>(p[53]),
                    static_cast<std::uint8_t>(p[54])};
    f.entry.access = {GetField<std::uint32_t>(p + 56), GetField<std::uint32_t>(p + 60)};
    f.record_checksum = GetField<std::uint64_t>(p + 64);
    return true;
  }

  // The entries up to the first that is not whole (a crash cut it short),
  // and the next number: never one that an entry has, or had.
  void ReadAll() {
    std::array<char, kHeaderSize> header{};
    const bool whole = ReadBytesAt(pc_, file_, 0, header.data(), kHeaderSize) == kHeaderSize &&
                       std::memcmp(header.data(), kMagic, sizeof kMagic) == 0 &&
                       GetField<std::uint64_t>(&header[24]) == Checksum(header.data(), 24);
    next_ = whole ? GetField<std::uint32_t>(&header[20]) : 1;
    entries_.clear();
    std::array<char, kFactsSize> facts{};
    for (std::int64_t at = kHeaderSize;; at += kEntrySize) {
      Facts f;
      if (ReadBytesAt(pc_, file_, at, facts.data(), kFactsSize) != kFactsSize || !Decode(facts.data(), at, f)) break;
      entries_.push_back(f);
      next_ = std::max(next_, f.entry.number + 1);
    }
  }

  platform::Pc& pc_;
  File file_;
  std::vector<Facts> entries_;
  std::uint32_t next_ = 1;
};

Facts* EntryNumbered(TrashFile& trash, std::uint32_t number) {
  for (Facts& f : trash.entries())
    if (f.entry.number == number) return &f;
  return nullptr;
}

void SetStateOf(platform::Pc& pc, std::uint32_t number, State state) {
  TrashFile trash(pc);
  if (!trash.Open(nullptr)) return;
  if (Facts* f = EntryNumbered(trash, number)) {
    trash.SetState(*f, state);
    if (state == State::Kept) trash.Expire();
    trash.Commit();
  }
}

// Whether RECORDS.DAT holds these bytes as record `record` (from 1).
bool RecordsDatHolds(platform::Pc& pc, std::int32_t record, const FormRecord& bytes) {
  File f;
  pc.Assign(f, kRecordFile);
  if (Unchecked(pc, [&] { pc.Reset(f, kFormRecordSize); }) != 0) return false;
  bool holds = false;
  if (record >= 1 && pc.FileSize(f) >= record) {
    FormRecord there;
    pc.ReadPart(f, record - 1, 0, &there, kFormRecordSize);
    holds = std::memcmp(&there, &bytes, kFormRecordSize) == 0;
  }
  pc.Close(f);
  return holds;
}

}  // namespace

std::uint32_t PutInTrash(platform::Pc& pc, std::int32_t record, const FormRecord& bytes,
                         const platform::FileAccess& access) {
  TrashFile trash(pc);
  trash.Open(&access);
  trash.DropTheGone();
  Facts f;
  f.state = State::Pending;
  f.record_checksum = Checksum(&bytes, kFormRecordSize);
  f.entry.number = trash.next();
  f.entry.record = record;
  f.entry.name.assign(bytes.UserName, kUserNameLength);
  f.entry.when = pc.Now();
  f.entry.access = access;
  trash.Append(f, bytes);
  return f.entry.number;
}

void KeepInTrash(platform::Pc& pc, std::uint32_t number) { SetStateOf(pc, number, State::Kept); }
void DropFromTrash(platform::Pc& pc, std::uint32_t number) { SetStateOf(pc, number, State::Dropped); }
void TakeFromTrash(platform::Pc& pc, std::uint32_t number) { SetStateOf(pc, number, State::Taken); }

void SettleTrash(platform::Pc& pc) {
  TrashFile trash(pc);
  if (!trash.Open(nullptr)) return;
  bool settled = false;
  for (Facts& f : trash.entries()) {
    if (f.state != State::Pending) continue;
    FormRecord bytes;
    const bool deleted = trash.ReadRecord(f, bytes) && !RecordsDatHolds(pc, f.entry.record, bytes);
    trash.SetState(f, deleted ? State::Kept : State::Dropped);
    settled = true;
  }
  if (!settled) return;
  trash.Expire();
  trash.Commit();
}

std::vector<TrashEntry> KeptRecords(platform::Pc& pc) {
  std::vector<TrashEntry> kept;
  TrashFile trash(pc);
  if (!trash.Open(nullptr)) return kept;
  for (auto it = trash.entries().rbegin(); it != trash.entries().rend(); ++it)
    if (it->state == State::Kept) kept.push_back(it->entry);
  return kept;
}

std::optional<TrashEntry> FindKept(platform::Pc& pc, std::uint32_t number, FormRecord& bytes) {
  TrashFile trash(pc);
  if (!trash.Open(nullptr)) return std::nullopt;
  Facts* f = EntryNumbered(trash, number);
  if (f == nullptr || f->state != State::Kept || !trash.ReadRecord(*f, bytes)) return std::nullopt;
  return f->entry;
}

std::int32_t EmptyTrash(platform::Pc& pc) {
  TrashFile trash(pc);
  if (!trash.Open(nullptr)) return 0;
  const auto kept = std::count_if(trash.entries().begin(), trash.entries().end(),
                                  [](const Facts& f) { return f.state == State::Kept; });
  trash.Empty();
  return static_cast<std::int32_t>(kept);
}

}  // namespace varnek
