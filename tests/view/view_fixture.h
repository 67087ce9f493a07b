// Small fixtures for the record view's tests: callers turned into record
// bytes, records loaded from those bytes, and a Program set up on a run's Pc.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "demo_board.h"
#include "records/form_record.h"
#include "run/program.h"
#include "support/program_run.h"
#include "view/user_record.h"

namespace view_testing {

inline demo::Caller MakeCaller(const std::string& name, std::uint8_t level = 10) {
  demo::Caller c;
  c.name = name;
  c.level = level;
  c.city = "RIVERTON, WY";
  c.password = "SECRET";
  c.phone = "307-555-0101";
  c.data_phone = "307-555-0102";
  c.protocol = 'Z';
  c.user_comment = "likes ANSI art";
  c.sysop_comment = "old sysop note";
  c.answers[0] = {"answer one", "answer two"};
  return c;
}

inline varnek::FormRecord FormFrom(const std::string& bytes) {
  varnek::FormRecord record;
  std::memcpy(static_cast<void*>(&record), bytes.data(), sizeof(record));
  return record;
}
inline varnek::UserRecord UserFrom(const std::string& bytes) {
  varnek::UserRecord record;
  std::memcpy(&record, bytes.data(), sizeof(record));
  return record;
}
inline std::string BytesOf(const varnek::FormRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}
inline std::string BytesOf(const varnek::UserRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

inline std::string UserFileBytes(const std::vector<demo::Caller>& users) {
  std::string bytes;
  for (const auto& u : users) bytes += demo::UserRecordBytes(u);
  return bytes;
}
inline std::string RecordsBytes(const std::vector<demo::Caller>& callers) {
  std::string bytes;
  for (const auto& c : callers) bytes += demo::FormRecordBytes(c);
  return bytes;
}

// A Program on the run's Pc, its user file at `user_file` (a DOS name).
struct ViewProgram {
  explicit ViewProgram(platform::Pc& pc, const std::string& user_file = "USERS") : program(pc) {
    program.config.UserFilePath.Assign(user_file);
  }
  varnek::Program program;
};

// Gives the list's nodes back to the run's heap when the test's program
// ends, also when it stops.
struct ListKeeper {
  ListKeeper(platform::Pc& machine, varnek::NameList& names) : pc(machine), list(names) {}
  ~ListKeeper() { varnek::FreeNameList(pc, list); }
  ListKeeper(const ListKeeper&) = delete;
  ListKeeper& operator=(const ListKeeper&) = delete;
  platform::Pc& pc;
  varnek::NameList& list;
};

// Cell helpers on a screen of 80x25 cells.
inline std::uint8_t CharAt(const std::vector<std::uint8_t>& cells, int column, int row) {
  return cells[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2)];
}
inline std::uint8_t AttrAt(const std::vector<std::uint8_t>& cells, int column, int row) {
  return cells[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2 + 1)];
}
inline std::vector<std::uint8_t> Snapshot(platform::Pc& pc) {
  const std::uint8_t* cells = pc.View().cells;
  return {cells, cells + 80 * 25 * 2};
}

}  // namespace view_testing
