#include "trash/trash_command.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "export/export_text.h"
#include "export/standard_streams.h"
#include "records/form_record.h"
#include "records/in_place.h"
#include "records/move_down.h"
#include "records/trash.h"
#include "run/config.h"

namespace varnek {

namespace {

constexpr std::uint8_t kDirectoryEntry = 0x10;
constexpr std::int32_t kPieceRecords = 45;  // records compared at a time

struct TrashArgs {
  bool empty = false;
  bool help = false;
  std::uint32_t number = 0;  // undelete's
  std::optional<std::string> directory;
  std::string error;
};

std::optional<std::uint32_t> Number(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (n == 0) return std::nullopt;
  return n;
}

TrashArgs ParseTrashArgs(TrashCommand command, std::span<const std::string_view> args) {
  TrashArgs parsed;
  bool options_done = false;
  std::vector<std::string_view> operands;
  for (std::string_view arg : args) {
    if (!options_done && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") options_done = true;
      else if (arg == "-h" || arg == "--help") parsed.help = true;
      else if (arg == "--empty" && command == TrashCommand::List) parsed.empty = true;
      else parsed.error = "unrecognized option '" + std::string(arg) + "'";
      continue;
    }
    operands.push_back(arg);
  }
  if (!parsed.error.empty() || parsed.help) return parsed;
  if (command == TrashCommand::Undelete) {
    if (operands.empty()) {
      parsed.error = "which record? give its number in the trash (varnek trash lists them)";
      return parsed;
    }
    const std::optional<std::uint32_t> n = Number(operands.front());
    if (!n) {
      parsed.error = "'" + std::string(operands.front()) + "' is not a number of the trash";
      return parsed;
    }
    parsed.number = *n;
    operands.erase(operands.begin());
  }
  if (operands.size() > 1) parsed.error = "unexpected argument '" + std::string(operands[1]) + "'";
  else if (!operands.empty()) parsed.directory = std::string(operands.front());
  return parsed;
}

std::string Padded(std::string text, std::size_t width, bool right) {
  if (text.size() < width) text.insert(right ? 0 : text.size(), width - text.size(), ' ');
  return text;
}

std::string Digits(unsigned value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

std::string When(const platform::LocalTime& t) {
  return Digits(t.year, 4) + "-" + Digits(t.month, 2) + "-" + Digits(t.day, 2) + " " + Digits(t.hour, 2) + ":" +
         Digits(t.minute, 2) + ":" + Digits(t.second, 2);
}

class TrashRun {
 public:
  TrashRun(platform::Pc& pc, TrashCommand command, const TrashArgs& args)
      : pc_(pc), command_(command), args_(args), out_(pc) {
    AssignStandardError(pc, error_);
  }

  [[noreturn]] void Run() {
    if (pc_.FindFirst(".", kDirectoryEntry) != 0) Fail("there is no directory " + Where());
    switch (pc_.ClaimDirectory(kRecordsDat)) {
      case platform::DirectoryClaim::Claimed:
        break;
      case platform::DirectoryClaim::HeldElsewhere:
        Fail("Varnek is running in " + Where() + "; try again once it has ended");
      case platform::DirectoryClaim::Impossible:
        Fail("cannot lock " + Where() + " against a Varnek starting there meanwhile");
    }
    if (pc_.FindFirst(kMoveJournal, 0) == 0)
      Fail(std::string(kRecordFile) + " in " + Where() + " is in the middle of a deletion (" + kMoveJournal +
           " is there); start varnek there to finish it first");
    SettleTrash(pc_);
    if (command_ == TrashCommand::Undelete) Undelete();
    if (args_.empty) Empty();
    List();
  }

 private:
  const std::string& Where() const { return pc_.CurrentDirectory(); }
  std::string Name(const std::string& name) const { return text_.Utf8(TrimPadding(name)); }

  [[noreturn]] void Fail(std::string_view message) {
    SayError(pc_, error_, message, command_ == TrashCommand::List ? "varnek trash" : "varnek undelete");
    pc_.Halt(1);
  }

  [[noreturn]] void Say(const std::string& text) {
    out_.text() += text;
    if (!out_.Write()) Fail("writing the output failed (DOS error " + std::to_string(out_.error()) + ")");
    pc_.Halt(0);
  }

  [[noreturn]] void List() {
    const std::vector<TrashEntry> kept = KeptRecords(pc_);
    if (kept.empty()) Say("The trash of " + Where() + " is empty.\n");
    std::string text = "NUMBER  NAME                       RECORD  DELETED\n";
    for (const TrashEntry& e : kept)
      text += Padded(std::to_string(e.number), 6, true) + "  " + text_.Utf8(e.name) + "  " +
              Padded(std::to_string(e.record), 6, true) + "  " + When(e.when) + "\n";
    Say(text);
  }

  [[noreturn]] void Empty() {
    const std::int32_t removed = EmptyTrash(pc_);
    Say(removed == 1 ? std::string("1 deleted record removed from the trash for good.\n")
                     : std::to_string(removed) + " deleted records removed from the trash for good.\n");
  }

  // Where RECORDS.DAT holds these bytes as a record: its number, else 0.
  std::int32_t FindInRecords(platform::File& records, std::int32_t count, const FormRecord& bytes) {
    std::vector<FormRecord> piece(kPieceRecords);
    pc_.Seek(records, 0);
    for (std::int32_t first = 0; first < count; first += kPieceRecords) {
      const std::int32_t got = pc_.BlockRead(records, piece.data(), kPieceRecords);
      for (std::int32_t k = 0; k < got; ++k)
        if (std::memcmp(&piece[static_cast<std::size_t>(k)], &bytes, kFormRecordSize) == 0) return first + k + 1;
      if (got < kPieceRecords) break;
    }
    return 0;
  }

  // Appends the kept record as the questionnaire program appends one, then
  // reads back that it stands there whole.
  [[noreturn]] void Undelete() {
    FormRecord bytes;
    const std::optional<TrashEntry> entry = FindKept(pc_, args_.number, bytes);
    if (!entry)
      Fail("the trash of " + Where() + " keeps no record numbered " + std::to_string(args_.number) +
           " (varnek trash lists them)");
    platform::File records;
    pc_.Assign(records, kRecordFile);
    if (pc_.FindFirst(kRecordFile, 0) != 0) {
      pc_.Rewrite(records, kFormRecordSize);
      pc_.GiveAccess(records, entry->access);
    } else {
      pc_.Reset(records, kFormRecordSize);
    }
    if (!WaitForWholeRecords(pc_, records, kFormRecordSize))
      Fail(std::string(kRecordFile) + " ends in a part record: another program may be writing it; try again");
    const std::int32_t count = pc_.FileSize(records);
    if (count >= kMaxRecords)
      Fail(std::string(kRecordFile) + " holds " + std::to_string(count) + " records, as many as Varnek can number");
    if (const std::int32_t there = FindInRecords(records, count, bytes))
      Fail("record " + std::to_string(args_.number) + " of the trash (" + Name(entry->name) + ") is still in " +
           kRecordFile + ", as record " + std::to_string(there));
    // Another program appending at the same moment goes before or after it.
    const std::int64_t where = pc_.BlockAppend(records, &bytes, 1);
    pc_.Commit(records);
    const auto at = static_cast<std::int32_t>(where / kFormRecordSize);
    FormRecord back;
    const bool aligned = where % kFormRecordSize == 0;
    if (aligned) pc_.ReadPart(records, at, 0, &back, kFormRecordSize);
    const bool whole = aligned && WaitForWholeRecords(pc_, records, kFormRecordSize);
    pc_.Close(records);
    if (!whole || std::memcmp(&back, &bytes, kFormRecordSize) != 0)
      Fail("the record put back does not stand whole in " + std::string(kRecordFile) +
           " (another program wrote there at the same moment); it stays in the trash");
    TakeFromTrash(pc_, args_.number);
    Say("Record " + std::to_string(entry->record) + " (" + Name(entry->name) + ") is back in " + kRecordFile +
        " as record " + std::to_string(at + 1) + ".\n");
  }

  platform::Pc& pc_;
  TrashCommand command_;
  const TrashArgs& args_;
  platform::TextFile error_;
  StandardOutput out_;
  Cp437Text text_;
};

}  // namespace

int RunTrashCommand(platform::Host& host, platform::RunOptions options, TrashCommand command,
                    std::span<const std::string_view> args) {
  const TrashArgs parsed = ParseTrashArgs(command, args);
  if (parsed.directory) options.directory = *parsed.directory;
  platform::Pc pc(host, std::move(options));
  return pc.Run([&](platform::Pc& p) {
    if (parsed.help || !parsed.error.empty()) {
      platform::TextFile error;
      AssignStandardError(p, error);
      if (!parsed.error.empty()) {
        SayError(p, error, parsed.error, command == TrashCommand::List ? "varnek trash" : "varnek undelete");
        p.Write(error, kTrashUsage);
        p.Halt(2);
      }
      StandardOutput out(p);
      out.text() = kTrashUsage;
      p.Halt(out.Write() ? 0 : 1);
    }
    TrashRun(p, command, parsed).Run();
  });
}

}  // namespace varnek
