// The board and the run of the change writer, for its tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/view_fixture.h"
#include "view/write_changes.h"

namespace write_changes_testing {

using namespace testing_support;
using namespace view_testing;

inline const std::string kStamp = "Via Varnek by Dravon [QZR]    ";

// Files compared byte for byte, reporting where they first differ.
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at byte " << at << " (record of 400: "
                                       << at / 400 << ", of 23066: " << at / 23066 << ")";
}

// A user record whose uninterpreted bytes all carry a pattern, so that a
// record copied byte for byte can be told from one rebuilt from its fields.
inline demo::Caller Patterned(const std::string& name, std::uint8_t level, const std::string& city, int seed) {
  demo::Caller c = MakeCaller(name, level);
  c.city = city;
  std::string base(400, '\0');
  for (int i = 0; i < 400; ++i) base[static_cast<std::size_t>(i)] = static_cast<char>((i * 7 + seed) & 0xFF);
  c.user_record_base = base;
  c.answers[0] = {"answer of " + city};
  return c;
}

// Users: ANN, JOHN (first), MARY, JOHN (second). Records: ANN, JOHN, BOB, JOHN.
inline std::vector<demo::Caller> Users() {
  return {Patterned("ANN LEE", 10, "ANN CITY", 1), Patterned("JOHN SMITH", 10, "JOHN FIRST", 2),
          Patterned("MARY JONES", 30, "MARY CITY", 3), Patterned("JOHN SMITH", 20, "JOHN SECOND", 4)};
}
inline std::vector<demo::Caller> Records() {
  return {Patterned("ANN LEE", 10, "ANN CITY", 1), Patterned("JOHN SMITH", 10, "JOHN FIRST", 2),
          Patterned("BOB BROWN", 40, "BOB CITY", 5), Patterned("JOHN SMITH", 10, "JOHN AGAIN", 6)};
}

// Nodes for the given records, on the run's heap.
inline varnek::NameList ListOf(platform::Pc& pc, const std::vector<demo::Caller>& records) {
  varnek::NameList list;
  varnek::NameNode** link = &list.Head;
  for (const auto& r : records) {
    auto* node = static_cast<varnek::NameNode*>(pc.GetMem(sizeof(varnek::NameNode)));
    const std::string bytes = demo::FormRecordBytes(r);
    std::memcpy(node->UserName, bytes.data(), 25);
    node->Level = r.level;
    node->Next = nullptr;
    *link = node;
    link = &node->Next;
    ++list.Count;
  }
  return list;
}

// A record view of the form record and user record as read from the files.
inline varnek::RecordView ViewOf(const demo::Caller& record, const demo::Caller& user) {
  varnek::RecordView view;
  view.form = FormFrom(demo::FormRecordBytes(record));
  view.user = UserFrom(demo::UserRecordBytes(user));
  view.user_as_read = view.user;
  view.level_as_read = view.form.Level;
  // Where the lookup finds the caller's user records.
  const auto users = Users();
  for (std::size_t i = 0; i < users.size(); ++i)
    if (users[i].name == user.name) view.user_records.push_back(static_cast<std::int32_t>(i));
  return view;
}

struct Written {
  RunResult run;
  varnek::RecordView view;
  std::vector<std::string> node_names;
  std::vector<int> node_levels;
  varnek::UserRecord user;  // the view's record afterwards
};

// The view's records: user record 2 with a new city and level 50, form
// record `selected` with level 50.
inline Written Write(const TempDir& dir, std::int16_t selected, const std::string& user_file = "USERS",
              std::map<std::string, std::string> env = {}) {
  Written w;
  w.run = RunIn(dir, {.env = env}, [&](platform::Pc& pc) {
    ViewProgram vp(pc, user_file);
    vp.program.names = ListOf(pc, Records());
    vp.program.selected_record = selected;
    varnek::RecordView& view = w.view;
    view = ViewOf(Records()[static_cast<std::size_t>(selected - 1)], Users()[1]);
    std::memcpy(view.user.City, "NEW CITY                ", 24);
    view.form.Level = 50;
    view.user.SecurityLevel = 50;
    pc.TextColor(9);
    pc.TextBackground(0);
    pc.ClrScr();
    varnek::WriteChanges(vp.program, view);
    for (auto* n = vp.program.names.Head; n != nullptr; n = n->Next) {
      w.node_names.emplace_back(n->UserName, 25);
      w.node_levels.push_back(n->Level);
    }
  });
  w.user = w.view.user;  // stamped, also when the run stopped in the second pass
  return w;
}

// A user record with the fields a write-back writes taken from `edited`:
// the city, the password, the security level and the SysOp comment.
inline std::string WithFieldsOf(std::string record, const varnek::UserRecord& edited) {
  const std::string e = BytesOf(edited);
  for (auto [offset, width] : {std::pair{25, 24}, std::pair{49, 12}, std::pair{107, 1}, std::pair{153, 30}})
    record.replace(static_cast<std::size_t>(offset), static_cast<std::size_t>(width), e, static_cast<std::size_t>(offset),
                   static_cast<std::size_t>(width));
  return record;
}

// The user file after the write-back of `edited`: both records of JOHN SMITH
// carry its fields, every other byte is as it was.
inline std::string ExpectedUserFile(const varnek::UserRecord& edited) {
  std::string bytes;
  for (const auto& u : Users()) {
    const std::string record = demo::UserRecordBytes(u);
    bytes += u.name == "JOHN SMITH" ? WithFieldsOf(record, edited) : record;
  }
  return bytes;
}

// RECORDS.DAT after a write-back of level 50 for JOHN SMITH: the level byte
// of both of his records, nothing else.
inline std::string ExpectedRecordFile() {
  std::string bytes;
  for (const auto& r : Records()) {
    std::string record = demo::FormRecordBytes(r);
    if (r.name == "JOHN SMITH") record[25] = 50;
    bytes += record;
  }
  return bytes;
}

inline void WriteBoard(const TempDir& dir, const std::string& user_path = "USERS") {
  dir.Write(user_path, UserFileBytes(Users()));
  dir.Write("RECORDS.DAT", RecordsBytes(Records()));
}

}  // namespace write_changes_testing
