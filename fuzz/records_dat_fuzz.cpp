// RECORDS.DAT of any bytes, as the program meets it: the name list is loaded,
// every record the list holds is read, then another program changes the file
// (the input's last byte picks how) and the list is matched to it. A file of
// whole records loads with one node per record, each with its record's name
// and level, and each record reads back as its bytes; a torn last record
// stops the load with run-time error 100. After the match the list again has
// one node per record of the file. Nothing leaks, whatever way the run ends.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "check.h"
#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"
#include "records/form_record.h"
#include "run/program.h"
#include "scratch_directory.h"

namespace {

using fuzzing::Check;
using varnek::kFormRecordSize;

// Four records and a torn fifth at most: every path of the loader and the
// match, at a few milliseconds a run.
constexpr std::size_t kMaxInput = 5 * kFormRecordSize - 1;
constexpr int kStoppedShort = 100;

// How the file changes between the load and the match.
enum class Change : std::uint8_t {
  None = 0,
  LastRecordGone = 1,  // as a deletion leaves it
  AppendedAgain = 2,   // another program appended the same records
  Emptied = 3,
};

Change ChangeOf(std::string_view bytes) {
  return bytes.empty() ? Change::None : static_cast<Change>(static_cast<std::uint8_t>(bytes.back()) & 3);
}

std::string Changed(std::string_view bytes, Change change) {
  switch (change) {
    case Change::None: return std::string(bytes);
    case Change::LastRecordGone: return std::string(bytes.substr(0, bytes.size() - kFormRecordSize));
    case Change::AppendedAgain: return std::string(bytes) + std::string(bytes);
    case Change::Emptied: return {};
  }
  return {};
}

// The list has a node for each whole record of `file`, in order, with the
// record's name and level.
void CheckList(const varnek::NameList& list, std::string_view file, const char* what) {
  const std::int32_t records = static_cast<std::int32_t>(file.size() / kFormRecordSize);
  Check(list.Count == records, what);
  std::int32_t k = 0;
  for (const varnek::NameNode* node = list.Head; node != nullptr; node = node->Next, ++k) {
    Check(k < records, what);
    const std::string_view head = file.substr(static_cast<std::size_t>(k) * kFormRecordSize);
    Check(std::memcmp(node->UserName, head.data(), varnek::kUserNameLength) == 0, what);
    Check(node->Level == static_cast<std::uint8_t>(head[varnek::kUserNameLength]), what);
  }
  Check(k == records, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return -1;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fuzzing::ScratchDirectory& dir = fuzzing::Scratch();
  dir.Write(varnek::kRecordFile, bytes);
  const bool whole = size % kFormRecordSize == 0;
  const Change change = whole && size > 0 ? ChangeOf(bytes) : Change::None;
  const std::string changed = Changed(bytes, change);

  platform::ScriptedHost host;
  platform::RunOptions options;
  options.directory = dir.path().string();
  options.environment = std::map<std::string, std::string>{};
  platform::Pc pc(host, options);
  bool matched = false;
  const int code = pc.Run([&](platform::Pc& p) {
    varnek::Program program(p);
    varnek::LoadNameList(p, program.names);
    CheckList(program.names, bytes, "the loaded list is not the file's records");
    for (std::int16_t n = 1; n <= program.names.Count; ++n) {
      varnek::FormRecord record;
      varnek::ReadFormRecord(p, n, record);
      Check(std::memcmp(&record, bytes.data() + (n - 1) * std::size_t{kFormRecordSize}, kFormRecordSize) == 0,
            "a record read is not its bytes");
    }
    dir.Write(varnek::kRecordFile, changed);
    program.names.Count = static_cast<std::int32_t>(changed.size() / kFormRecordSize);
    varnek::MatchNameList(p, program.names);
    CheckList(program.names, changed, "the matched list is not the changed file's records");
    matched = true;
  });
  Check(code == (whole ? 0 : kStoppedShort), "the run ended with an unexpected exit code");
  Check(matched == whole, "the run stopped early, or went on past a torn record");
  return 0;
}
