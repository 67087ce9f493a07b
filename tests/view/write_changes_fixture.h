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

struct Written {
  RunResult run;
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
    varnek::NameList list = ListOf(pc, Records());
    ListKeeper keeper(pc, list);
    varnek::FormRecord form = FormFrom(demo::FormRecordBytes(Records()[static_cast<std::size_t>(selected - 1)]));
    w.user = UserFrom(demo::UserRecordBytes(Users()[1]));
    std::memcpy(w.user.City, "NEW CITY                ", 24);
    form.Level = 50;
    w.user.SecurityLevel = 50;
    pc.TextColor(9);
    pc.TextBackground(0);
    pc.ClrScr();
    varnek::WriteChanges(vp.program, form, w.user, list, selected);
    for (auto* n = list.Head; n != nullptr; n = n->Next) {
      w.node_names.emplace_back(n->UserName, 25);
      w.node_levels.push_back(n->Level);
    }
  });
  return w;
}

inline std::string Edited(const varnek::UserRecord& user) { return BytesOf(user); }

inline std::string ExpectedUserFile(const varnek::UserRecord& edited) {
  const auto users = Users();
  return demo::UserRecordBytes(users[0]) + Edited(edited) + demo::UserRecordBytes(users[2]) + Edited(edited);
}

inline std::string EditedForm(std::size_t index) {
  std::string bytes = demo::FormRecordBytes(Records()[index]);
  bytes[25] = 50;
  return bytes;
}

inline void WriteBoard(const TempDir& dir, const std::string& user_path = "USERS") {
  dir.Write(user_path, UserFileBytes(Users()));
  dir.Write("RECORDS.DAT", RecordsBytes(Records()));
}

}  // namespace write_changes_testing
