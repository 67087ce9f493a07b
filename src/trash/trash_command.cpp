#include "trash/trash_command.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "export/export_text.h"
#include "export/standard_streams.h"
#include "messages/messages.h"
#include "records/form_record.h"
#include "records/in_place.h"
#include "records/move_down.h"
#include "records/trash.h"
#include "run/config.h"

namespace varnek {

namespace {

namespace words = trash_words;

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
      else parsed.error = words::UnknownOption(arg);
      continue;
    }
    operands.push_back(arg);
  }
  if (!parsed.error.empty() || parsed.help) return parsed;
  if (command == TrashCommand::Undelete) {
    if (operands.empty()) {
      parsed.error = words::WhichRecord();
      return parsed;
    }
    const std::optional<std::uint32_t> n = Number(operands.front());
    if (!n) {
      parsed.error = words::NotANumber(operands.front());
      return parsed;
    }
    parsed.number = *n;
    operands.erase(operands.begin());
  }
  if (operands.size() > 1) parsed.error = words::UnexpectedArgument(operands[1]);
  else if (!operands.empty()) parsed.directory = std::string(operands.front());
  return parsed;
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
    if (pc_.FindFirst(".", kDirectoryEntry) != 0) Fail(export_words::NoDirectory(Where()));
    switch (pc_.ClaimDirectory(kRecordsDat)) {
      case platform::DirectoryClaim::Claimed:
        break;
      case platform::DirectoryClaim::HeldElsewhere:
        Fail(words::RunningThere(Where()));
      case platform::DirectoryClaim::Impossible:
        Fail(words::CannotLock(Where()));
    }
    if (pc_.FindFirst(kMoveJournal, 0) == 0)
      Fail(words::MidDeletion(kRecordFile, Where(), kMoveJournal));
    SettleTrash(pc_);
    if (command_ == TrashCommand::Undelete) Undelete();
    if (args_.empty) Empty();
    List();
  }

 private:
  const std::string& Where() const { return pc_.CurrentDirectory(); }
  std::string Name(const std::string& name) const { return text_.Utf8(TrimPadding(name)); }

  [[noreturn]] void Fail(std::string_view message) {
    SayError(pc_, error_, message, command_ == TrashCommand::List ? words::kTrashCommand : words::kUndeleteCommand);
    pc_.Halt(kExitFailed);
  }

  [[noreturn]] void Say(const std::string& text) {
    out_.text() += text;
    if (!out_.Write()) Fail(export_words::WritingFailed(out_.error()));
    pc_.Halt(kExitInOrder);
  }

  [[noreturn]] void List() {
    const std::vector<TrashEntry> kept = KeptRecords(pc_);
    if (kept.empty()) Say(words::Empty(Where()));
    std::string text = words::Heading();
    for (const TrashEntry& e : kept) text += words::Line(e.number, text_.Utf8(e.name), e.record, When(e.when));
    Say(text);
  }

  [[noreturn]] void Empty() {
    const std::int32_t removed = EmptyTrash(pc_);
    Say(words::Removed(removed));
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
    if (!entry) Fail(words::NotKept(args_.number, Where()));
    platform::File records;
    pc_.Assign(records, kRecordFile);
    if (pc_.FindFirst(kRecordFile, 0) != 0) {
      pc_.Rewrite(records, kFormRecordSize);
      pc_.GiveAccess(records, entry->access);
    } else {
      pc_.Reset(records, kFormRecordSize);
    }
    if (!WaitForWholeRecords(pc_, records, kFormRecordSize))
      Fail(words::EndsInAPart(kRecordFile));
    const std::int32_t count = pc_.FileSize(records);
    if (count >= kMaxRecords)
      Fail(words::Full(kRecordFile, count));
    if (const std::int32_t there = FindInRecords(records, count, bytes))
      Fail(words::StillThere(args_.number, Name(entry->name), kRecordFile, there));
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
      Fail(words::NotWhole(kRecordFile));
    TakeFromTrash(pc_, args_.number);
    Say(words::Back(entry->record, Name(entry->name), kRecordFile, at + 1));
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
        SayError(p, error, parsed.error, command == TrashCommand::List ? words::kTrashCommand : words::kUndeleteCommand);
        p.Write(error, kTrashUsage);
        p.Halt(kExitWrongUse);
      }
      StandardOutput out(p);
      out.text() = kTrashUsage;
      p.Halt(out.Write() ? kExitInOrder : kExitFailed);
    }
    TrashRun(p, command, parsed).Run();
  });
}

}  // namespace varnek
