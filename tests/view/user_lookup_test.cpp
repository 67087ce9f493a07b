// Finding the caller's PCBoard user record by its 25-byte name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/testing.h"
#include "view/user_record.h"
#include "view/view_fixture.h"

namespace {

using namespace testing_support;
using namespace view_testing;

struct LookupCase {
  const char* name;
  std::vector<std::string> user_names;  // the user file, in order (as stored, cut or padded to 25)
  std::string form_name;                // the FormRecord's UserName, 25 bytes as given
  int result;                           // index of the record the result holds
  bool match;
};
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

std::string Padded(const std::string& text, char fill = ' ') {
  std::string s = text.substr(0, 25);
  s.resize(25, fill);
  return s;
}

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, FindsTheFirstMatchOrEndsOnTheLastRecord) {
  const LookupCase& c = GetParam();
  TempDir dir;
  std::string users;
  for (std::size_t i = 0; i < c.user_names.size(); ++i) {
    demo::Caller u = MakeCaller("X");
    u.city = "CITY " + std::to_string(i);
    std::string bytes = demo::UserRecordBytes(u);
    bytes.replace(0, 25, Padded(c.user_names[i]));
    users += bytes;
  }
  dir.Write("USERS", users);
  varnek::UserRecord found{};
  bool same = false;
  std::uint8_t mode_after = 0;
  RunResult run = RunIn(dir, {}, [&](platform::Pc& pc) {
    ViewProgram vp(pc);
    varnek::FormRecord form = FormFrom(demo::FormRecordBytes(MakeCaller("X")));
    std::memcpy(form.UserName, c.form_name.data(), 25);
    varnek::FindUserRecord(vp.program.pc, vp.program.config.UserFilePath.view(), form, found);
    same = varnek::SameName(found.Name, form.UserName);
    mode_after = pc.GetFileMode();
  });
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(BytesOf(found), users.substr(static_cast<std::size_t>(c.result) * 400, 400));
  EXPECT_EQ(same, c.match);
  EXPECT_EQ(mode_after, 2);
  EXPECT_EQ(dir.Read("USERS"), users);  // nothing written
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lookup,
    ::testing::Values(
        LookupCase{"FirstRecord", {"JOHN SMITH", "MARY JONES"}, Padded("JOHN SMITH"), 0, true},
        LookupCase{"LaterRecord", {"JOHN SMITH", "MARY JONES", "ANN LEE"}, Padded("MARY JONES"), 1, true},
        LookupCase{"DuplicatesGiveTheFirst", {"ANN LEE", "JOHN SMITH", "JOHN SMITH"}, Padded("JOHN SMITH"), 1, true},
        LookupCase{"NoMatchEndsOnTheLast", {"ANN LEE", "MARY JONES"}, Padded("JOHN SMITH"), 1, false},
        LookupCase{"OneRecordNoMatch", {"ANN LEE"}, Padded("JOHN SMITH"), 0, false},
        LookupCase{"CaseDiffers", {"John Smith", "MARY JONES"}, Padded("JOHN SMITH"), 1, false},
        LookupCase{"FillDiffers", {"JOHN SMITH", "MARY JONES"}, Padded("JOHN SMITH", '\0'), 1, false},
        LookupCase{"TrailingBlankCountsInTheName", {"JOHN SMITH ", "JOHN SMITH"}, Padded("JOHN SMITH"), 0, true},
        LookupCase{"AFullWidthName", {"ALEXANDRA BARTHOLOMEW-SMY", "ALEXANDRA BARTHOLOMEW-SMX"},
                   Padded("ALEXANDRA BARTHOLOMEW-SMX"), 1, true}),
    [](const auto& p) { return std::string(p.param.name); });

// The lookup's failures stop the program with the run-time error of the
// operation that failed.
struct StopCase {
  const char* name;
  std::string users;  // bytes of the user file; absent when null
  bool present;
  int exit_code;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class LookupStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(LookupStops, WithTheRunTimeError) {
  const StopCase& c = GetParam();
  TempDir dir;
  if (c.present) dir.Write("USERS", c.users);
  bool returned = false;
  RunResult run = RunIn(dir, {}, [&](platform::Pc& pc) {
    ViewProgram vp(pc);
    varnek::FormRecord form = FormFrom(demo::FormRecordBytes(MakeCaller("JOHN SMITH")));
    varnek::UserRecord found;
    varnek::FindUserRecord(vp.program.pc, vp.program.config.UserFilePath.view(), form, found);
    returned = true;
  });
  EXPECT_EQ(run.exit_code, c.exit_code);
  EXPECT_FALSE(returned);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LookupStops,
    ::testing::Values(
        StopCase{"EmptyFileFailsTheFirstRead", "", true, 100},
        StopCase{"MissingFile", "", false, 2},
        StopCase{"TornLastRecord", demo::UserRecordBytes(MakeCaller("ANN LEE")) + std::string(150, 'x'), true, 100}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(LookupStops, WhenTheFirstOpenIsRefused) {
  TempDir dir;
  dir.Write("USERS", demo::UserRecordBytes(MakeCaller("JOHN SMITH")));
  bool returned = false;
  RunResult run = RunIn(dir, {.before = [](platform::Pc& pc) { platform::InjectDosFault(pc, {0x3D, 5, 1}); }},
                        [&](platform::Pc& pc) {
                          ViewProgram vp(pc);
                          varnek::FormRecord form = FormFrom(demo::FormRecordBytes(MakeCaller("JOHN SMITH")));
                          varnek::UserRecord found;
                          varnek::FindUserRecord(vp.program.pc, vp.program.config.UserFilePath.view(), form, found);
                          returned = true;
                        });
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_FALSE(returned);
}

TEST(Lookup, ATornTailAfterTheMatchIsNeverRead) {
  TempDir dir;
  const std::string users = demo::UserRecordBytes(MakeCaller("JOHN SMITH")) + std::string(150, 'x');
  dir.Write("USERS", users);
  varnek::UserRecord found;
  RunResult run = RunIn(dir, {}, [&](platform::Pc& pc) {
    ViewProgram vp(pc);
    varnek::FindUserRecord(vp.program.pc, vp.program.config.UserFilePath.view(),
                           FormFrom(demo::FormRecordBytes(MakeCaller("JOHN SMITH"))), found);
  });
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(BytesOf(found), users.substr(0, 400));
}

// The lookup finds, in the same pass, every record of the caller, so that
// a change is written into them without reading the file again; a torn
// tail after the first match still is never read.
TEST(Lookup, FindsWhereEveryRecordOfTheCallerLies) {
  struct Case {
    std::vector<std::string> names;
    std::size_t torn;  // bytes of a part record after them
    std::vector<std::int32_t> records;
  };
  const Case cases[] = {
      {{"ANN LEE", "JOHN SMITH", "MARY JONES", "JOHN SMITH"}, 0, {1, 3}},
      {{"JOHN SMITH"}, 150, {0}},
      {{"JOHN SMITH", "ANN LEE", "JOHN SMITH"}, 399, {0, 2}},
      {{"ANN LEE", "MARY JONES"}, 0, {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string users;
    for (const std::string& name : c.names) users += demo::UserRecordBytes(MakeCaller(name));
    dir.Write("USERS", users + std::string(c.torn, 'x'));
    std::vector<std::int32_t> found;
    RunResult run = RunIn(dir, {}, [&](platform::Pc& pc) {
      ViewProgram vp(pc);
      varnek::UserRecord result;
      found = varnek::FindUserRecords(vp.program.pc, vp.program.config.UserFilePath.view(),
                                      FormFrom(demo::FormRecordBytes(MakeCaller("JOHN SMITH"))), result);
    });
    EXPECT_EQ(run.exit_code, 0) << c.names.size() << " records";
    EXPECT_EQ(found, c.records) << c.names.size() << " records";
  }
}

}  // namespace
