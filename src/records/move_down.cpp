#include "records/move_down.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "records/checksum.h"
#include "records/form_record.h"
#include "records/in_place.h"

namespace varnek {

namespace {

using platform::File;

constexpr std::int64_t kRecord = kFormRecordSize;
constexpr std::int32_t kPiece = 45 * kFormRecordSize;  // about a megabyte moved at a time
constexpr std::uint16_t kOutOfRange = 131;

// ---- The journal ----------------------------------------------------------
// A header that names the deletion, then two slots used in turn, each a
// slot header and, while records move, the piece being moved:
//   header  0 magic (16)  16 version  20 record size  24 record deleted
//           28 its first 26 bytes  56 device  64 inode  72 checksum of 0-71
//   slot    0 magic  4 sequence  8 state  16 a  24 b  32 cut checksum
//           40 checksum of 0-39 and the piece  64 the piece
// A moving slot: the piece of b bytes from byte a moves to a - one record.
// A shortening slot: the file goes from a bytes to b; the bytes it cuts off
// have the cut checksum.
constexpr char kMagic[16] = "VARNEK JOURNAL\x1a";
constexpr std::uint32_t kVersion = 1;
constexpr std::int32_t kHeaderSize = 512;
constexpr std::int32_t kSlotHeader = 64;
constexpr std::int32_t kSlotSize = kSlotHeader + kPiece;
constexpr std::uint32_t kSlotMagic = 0x544F4C53;  // "SLOT"
enum class State : std::uint32_t { Moving = 1, Shortening = 2 };

struct Slot {
  std::uint32_t sequence = 0;
  State state = State::Moving;
  std::int64_t a = 0;
  std::int64_t b = 0;
  std::uint64_t cut_checksum = 0;
};

class Journal {
 public:
  // Makes the journal of the deletion of record `skipped` of the file `data`.
  void Make(platform::Pc& pc, std::int32_t skipped, const char* head, File& data) {
    pc.Assign(file_, kMoveJournal);
    pc.RewriteScratch(file_, 1);
    // It holds records of the file: as private as they, and open to the
    // board's other SysOps as the file is, so that any of them can finish it.
    pc.GiveAccess(file_, pc.AccessOf(data));
    header_ = {};
    std::memcpy(header_.data(), kMagic, sizeof kMagic);
    PutField<std::uint32_t>(&header_[16], kVersion);
    PutField<std::uint32_t>(&header_[20], kFormRecordSize);
    PutField<std::int32_t>(&header_[24], skipped);
    std::memcpy(&header_[28], head, kRecordHeadSize);
    const platform::FileStamp stamp = pc.Stamp(data);
    PutField<std::uint64_t>(&header_[56], stamp.device);
    PutField<std::uint64_t>(&header_[64], stamp.inode);
    PutField<std::uint64_t>(&header_[72], Checksum(header_.data(), 72));
    WriteBytesAt(pc, file_, 0, header_.data(), kHeaderSize);
    pc.Commit(file_);  // the journal and its name are on the disk before anything moves
  }

  // Opens the journal there is: false when its header is not whole (it was
  // cut off while being made, before anything moved).
  bool Open(platform::Pc& pc) {
    pc.Assign(file_, kMoveJournal);
    pc.Reset(file_, 1);
    if (ReadBytesAt(pc, file_, 0, header_.data(), kHeaderSize) != kHeaderSize) return false;
    return std::memcmp(header_.data(), kMagic, sizeof kMagic) == 0 && GetField<std::uint32_t>(&header_[16]) == kVersion &&
           GetField<std::uint32_t>(&header_[20]) == kFormRecordSize &&
           GetField<std::uint64_t>(&header_[72]) == Checksum(header_.data(), 72) && skipped() >= 1;
  }

  std::int32_t skipped() const { return GetField<std::int32_t>(&header_[24]); }
  const char* head() const { return &header_[28]; }
  bool IsOf(platform::Pc& pc, File& data) const {
    const platform::FileStamp stamp = pc.Stamp(data);
    return stamp.device == GetField<std::uint64_t>(&header_[56]) && stamp.inode == GetField<std::uint64_t>(&header_[64]);
  }

  // Writes a slot, the piece (kSlotHeader bytes into `buffer`) with it, and
  // flushes it.
  void Write(platform::Pc& pc, const Slot& slot, char* buffer, std::int32_t piece) {
    sequence_ = slot.sequence;
    std::memset(buffer, 0, kSlotHeader);
    PutField<std::uint32_t>(buffer, kSlotMagic);
    PutField<std::uint32_t>(buffer + 4, slot.sequence);
    PutField<std::uint32_t>(buffer + 8, static_cast<std::uint32_t>(slot.state));
    PutField<std::int64_t>(buffer + 16, slot.a);
    PutField<std::int64_t>(buffer + 24, slot.b);
    PutField<std::uint64_t>(buffer + 32, slot.cut_checksum);
    PutField<std::uint64_t>(buffer + 40, Checksum(buffer + kSlotHeader, static_cast<std::size_t>(piece), Checksum(buffer, 40)));
    WriteBytesAt(pc, file_, kHeaderSize + static_cast<std::int64_t>(slot.sequence % 2) * kSlotSize, buffer,
               kSlotHeader + piece);
    pc.Commit(file_);
  }

  // The newest whole slot, its piece in `buffer` after kSlotHeader bytes.
  std::optional<Slot> Newest(platform::Pc& pc, std::vector<char>& buffer) {
    std::optional<Slot> best;
    for (int k = 0; k < 2; ++k) {
      std::optional<Slot> slot = ReadSlot(pc, k, buffer);
      if (slot && (!best || slot->sequence > best->sequence)) best = slot;
    }
    if (best) ReadSlot(pc, static_cast<int>(best->sequence % 2), buffer);
    if (best) sequence_ = best->sequence;
    return best;
  }

  std::uint32_t sequence() const { return sequence_; }

  void Remove(platform::Pc& pc) {
    pc.Close(file_);
    pc.Erase(file_);
  }

 private:
  std::optional<Slot> ReadSlot(platform::Pc& pc, int k, std::vector<char>& buffer) {
    char* p = buffer.data();
    const std::int64_t at = kHeaderSize + static_cast<std::int64_t>(k) * kSlotSize;
    if (ReadBytesAt(pc, file_, at, p, kSlotHeader) != kSlotHeader || GetField<std::uint32_t>(p) != kSlotMagic)
      return std::nullopt;
    Slot slot{GetField<std::uint32_t>(p + 4), static_cast<State>(GetField<std::uint32_t>(p + 8)), GetField<std::int64_t>(p + 16),
              GetField<std::int64_t>(p + 24), GetField<std::uint64_t>(p + 32)};
    if (slot.sequence % 2 != static_cast<std::uint32_t>(k)) return std::nullopt;
    std::int32_t piece = 0;
    if (slot.state == State::Moving) {
      if (slot.a < kRecord || slot.b < 1 || slot.b > kPiece) return std::nullopt;
      piece = static_cast<std::int32_t>(slot.b);
    } else if (slot.state != State::Shortening || slot.b < 0 || slot.a - slot.b != kRecord) {
      return std::nullopt;
    }
    if (ReadBytesAt(pc, file_, at + kSlotHeader, p + kSlotHeader, piece) != piece) return std::nullopt;
    if (GetField<std::uint64_t>(p + 40) != Checksum(p + kSlotHeader, static_cast<std::size_t>(piece), Checksum(p, 40)))
      return std::nullopt;
    return slot;
  }

  File file_;
  std::array<char, kHeaderSize> header_{};
  std::uint32_t sequence_ = 0;
};

// ---- The move ---------------------------------------------------------------

[[noreturn]] void Stop(platform::Pc& pc, std::uint16_t code, platform::Site site = platform::Site::current()) {
  pc.SetIoError(code);
  pc.CheckIo(site);
  pc.RunError(code, site);  // not reached: the check above stops the run
}

std::int64_t SizeOf(platform::Pc& pc, File& data) {
  const std::int64_t size = pc.Stamp(data).size;
  // Positions of a file of bytes are 32-bit: a file beyond that is refused,
  // never cut down.
  if (size > INT32_MAX - kPiece) Stop(pc, kOutOfRange);
  return size;
}

// Moves every byte from `from` on down by one record, piece by piece, then
// shortens the file by one record. Bytes appended meanwhile move too; a
// part record at the end is waited for while it is being appended.
void MoveDown(platform::Pc& pc, File& data, Journal& journal, std::int64_t from, std::vector<char>& buffer,
              const std::function<void(std::int32_t)>& before_read) {
  char* piece = buffer.data() + kSlotHeader;
  std::int64_t p = from;
  for (;;) {
    const std::int64_t size = SizeOf(pc, data);
    if (p < size) {
      const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kPiece, size - p));
      // A piece that would end inside a record being appended waits for it.
      if (p + n == size && size % kRecord != 0 && WaitForWholeRecords(pc, data, kFormRecordSize)) continue;
      if (before_read) {
        for (std::int64_t at = (p + kRecord - 1) / kRecord * kRecord; at < p + n; at += kRecord)
          before_read(static_cast<std::int32_t>(at / kRecord + 1));
      }
      const std::int32_t got = ReadBytesAt(pc, data, p, piece, n);
      if (got == 0) continue;  // shorter than it was: look again
      journal.Write(pc, {journal.sequence() + 1, State::Moving, p, got, 0}, buffer.data(), got);
      WriteBytesAt(pc, data, p - kRecord, piece, got);
      pc.Commit(data);
      p += got;
      continue;
    }
    // All is moved: the last record's bytes stand twice, and the file loses
    // the last copy. What is cut off is kept in the journal as a checksum, so
    // that a start after a crash can tell whether the cut was made.
    const std::int64_t to = std::max<std::int64_t>(size - kRecord, 0);
    const std::int32_t cut = ReadBytesAt(pc, data, to, piece, static_cast<std::int32_t>(size - to));
    journal.Write(pc, {journal.sequence() + 1, State::Shortening, size, to, Checksum(piece, static_cast<std::size_t>(cut))},
                  buffer.data(), 0);
    if (SizeOf(pc, data) != size) continue;  // appended meanwhile: that moves too
    pc.Seek(data, static_cast<std::int32_t>(to));
    pc.Truncate(data);
    pc.Commit(data);
    return;
  }
}

void OpenBytes(platform::Pc& pc, File& data) {
  pc.Assign(data, kRecordFile);
  pc.Reset(data, 1);
}

bool HoldsHead(platform::Pc& pc, File& data, std::int32_t record, const char* head) {
  const std::int64_t at = static_cast<std::int64_t>(record - 1) * kRecord;
  if (at + kRecord > SizeOf(pc, data)) return false;
  char now[kRecordHeadSize];
  if (ReadBytesAt(pc, data, at, now, kRecordHeadSize) != kRecordHeadSize) return false;
  return std::memcmp(now, head, kRecordHeadSize) == 0;
}

std::string NameOf(const char* head) {
  std::string name(head, kUserNameLength);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace

MovedDown DeleteInPlace(platform::Pc& pc, std::int32_t skipped, const char* head,
                        const std::function<void(std::int32_t i)>& before_read, std::int32_t& records) {
  File data;
  OpenBytes(pc, data);
  // A torn file stops the run at its part record: nothing is moved.
  if (!WaitForWholeRecords(pc, data, kFormRecordSize)) ReadPartRecord(pc, data, kFormRecordSize);
  if (!HoldsHead(pc, data, skipped, head)) {
    pc.Close(data);
    return MovedDown::NotThere;
  }
  if (before_read) before_read(skipped);
  std::vector<char> buffer(kSlotSize);
  Journal journal;
  journal.Make(pc, skipped, head, data);
  MoveDown(pc, data, journal, static_cast<std::int64_t>(skipped) * kRecord, buffer, before_read);
  records = static_cast<std::int32_t>(SizeOf(pc, data) / kRecord);
  pc.Close(data);
  journal.Remove(pc);
  return MovedDown::Deleted;
}

bool FinishCutDeletion(platform::Pc& pc) {
  if (pc.FindFirst(kMoveJournal, 0) != 0) return false;
  Journal journal;
  File data;
  // A journal whose header is not whole was cut off before anything moved;
  // one of another file than today's RECORDS.DAT (put back from a copy, say)
  // has nothing left to finish.
  if (!journal.Open(pc) || Unchecked(pc, [&] { OpenBytes(pc, data); }) != 0 || !journal.IsOf(pc, data)) {
    if (data.mode == platform::FileMode::InOut) pc.Close(data);
    journal.Remove(pc);
    return false;
  }
  const std::string deletion =
      "the deletion of record " + std::to_string(journal.skipped()) + " (" + NameOf(journal.head()) + ")";
  pc.WriteLn("Finishing " + deletion + ", which was cut off...");
  // Said again once the terminal is back: the list soon covers the line.
  pc.Warn(deletion + " was cut off by a crash, and this start finished it");
  std::vector<char> buffer(kSlotSize);
  const std::optional<Slot> slot = journal.Newest(pc, buffer);
  std::optional<std::int64_t> from;
  if (!slot) {
    // Nothing had moved yet: the deletion goes on while the record is there.
    if (HoldsHead(pc, data, journal.skipped(), journal.head()))
      from = static_cast<std::int64_t>(journal.skipped()) * kRecord;
  } else if (slot->state == State::Moving) {
    // The newest piece may have reached RECORDS.DAT in part: it is written
    // again from the journal, and the move goes on behind it.
    WriteBytesAt(pc, data, slot->a - kRecord, buffer.data() + kSlotHeader, static_cast<std::int32_t>(slot->b));
    pc.Commit(data);
    from = slot->a + slot->b;
  } else {
    // The shortening: not yet made while the bytes it cuts off are there.
    char* piece = buffer.data() + kSlotHeader;
    const std::int64_t size = SizeOf(pc, data);
    if (size >= slot->a) {
      const std::int32_t n = ReadBytesAt(pc, data, slot->b, piece, static_cast<std::int32_t>(slot->a - slot->b));
      if (Checksum(piece, static_cast<std::size_t>(n)) == slot->cut_checksum) from = slot->a;
    }
  }
  if (from) MoveDown(pc, data, journal, *from, buffer, nullptr);
  pc.Close(data);
  journal.Remove(pc);
  return true;
}

}  // namespace varnek
