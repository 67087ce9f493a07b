// Writing the record view's changes into the user file and RECORDS.DAT.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "view/view_fixture.h"
#include "view/write_changes.h"

namespace {

using namespace testing_support;
using namespace view_testing;

const std::string kStamp = "Via Varnek by Dravon [QZR]    ";

// Files compared byte for byte, reporting where they first differ.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at byte " << at << " (record of 400: "
                                       << at / 400 << ", of 23066: " << at / 23066 << ")";
}

// A user record whose uninterpreted bytes all carry a pattern, so that a
// record copied byte for byte can be told from one rebuilt from its fields.
demo::Caller Patterned(const std::string& name, std::uint8_t level, const std::string& city, int seed) {
  demo::Caller c = MakeCaller(name, level);
  c.city = city;
  std::string base(400, '\0');
  for (int i = 0; i < 400; ++i) base[static_cast<std::size_t>(i)] = static_cast<char>((i * 7 + seed) & 0xFF);
  c.user_record_base = base;
  c.answers[0] = {"answer of " + city};
  return c;
}

// Users: ANN, JOHN (first), MARY, JOHN (second). Records: ANN, JOHN, BOB, JOHN.
std::vector<demo::Caller> Users() {
  return {Patterned("ANN LEE", 10, "ANN CITY", 1), Patterned("JOHN SMITH", 10, "JOHN FIRST", 2),
          Patterned("MARY JONES", 30, "MARY CITY", 3), Patterned("JOHN SMITH", 20, "JOHN SECOND", 4)};
}
std::vector<demo::Caller> Records() {
  return {Patterned("ANN LEE", 10, "ANN CITY", 1), Patterned("JOHN SMITH", 10, "JOHN FIRST", 2),
          Patterned("BOB BROWN", 40, "BOB CITY", 5), Patterned("JOHN SMITH", 10, "JOHN AGAIN", 6)};
}

// Nodes for the given records, on the run's heap.
varnek::NameList ListOf(platform::Pc& pc, const std::vector<demo::Caller>& records) {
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
Written Write(const TempDir& dir, std::int16_t selected, const std::string& user_file = "USERS",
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

std::string Edited(const varnek::UserRecord& user) { return BytesOf(user); }

std::string ExpectedUserFile(const varnek::UserRecord& edited) {
  const auto users = Users();
  return demo::UserRecordBytes(users[0]) + Edited(edited) + demo::UserRecordBytes(users[2]) + Edited(edited);
}

std::string EditedForm(std::size_t index) {
  std::string bytes = demo::FormRecordBytes(Records()[index]);
  bytes[25] = 50;
  return bytes;
}

void WriteBoard(const TempDir& dir, const std::string& user_path = "USERS") {
  dir.Write(user_path, UserFileBytes(Users()));
  dir.Write("RECORDS.DAT", RecordsBytes(Records()));
}

TEST(WriteChanges, ReplacesEveryRecordOfTheCallerAndCopiesTheRestByteForByte) {
  TempDir dir;
  WriteBoard(dir);
  Written w = Write(dir, 2);
  ASSERT_EQ(w.run.exit_code, 0);
  EXPECT_EQ(std::string(w.user.SysopComment, 30), kStamp);
  varnek::UserRecord expected = UserFrom(demo::UserRecordBytes(Users()[1]));
  std::memcpy(expected.City, "NEW CITY                ", 24);
  expected.SecurityLevel = 50;
  std::memcpy(expected.SysopComment, kStamp.data(), 30);
  EXPECT_EQ(BytesOf(w.user), BytesOf(expected));  // only the stamp besides the edits
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), ExpectedUserFile(expected)));
  const auto records = Records();
  // Record 4 shares the name: it is replaced by the view's record 2.
  EXPECT_TRUE(SameBytes(dir.Read("RECORDS.DAT"), demo::FormRecordBytes(records[0]) + EditedForm(1) +
                                                      demo::FormRecordBytes(records[2]) + EditedForm(1)));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"RECORDS.DAT", "USERS"}));
  EXPECT_EQ(w.run.Row(1), "Writing changes to Userfile..");
  EXPECT_EQ(w.run.Row(2), "Writing changes to RECORDS.DAT...");
  EXPECT_EQ(w.run.cells[1], 0x09);  // in the colours the record screen left
}

TEST(WriteChanges, UpdatesTheSelectedNodeOnly) {
  for (std::int16_t selected : {1, 2, 4}) {
    TempDir dir;
    WriteBoard(dir);
    Written w = Write(dir, selected);
    ASSERT_EQ(w.run.exit_code, 0) << selected;
    std::vector<int> levels = {10, 10, 40, 10};
    levels[static_cast<std::size_t>(selected - 1)] = 50;
    EXPECT_EQ(w.node_levels, levels) << selected;
    EXPECT_EQ(w.node_names[static_cast<std::size_t>(selected - 1)],
              demo::FormRecordBytes(Records()[static_cast<std::size_t>(selected - 1)]).substr(0, 25));
  }
}

TEST(WriteChanges, OverwritesALeftoverTemporaryFileWithoutFollowingALink) {
  TempDir dir;
  WriteBoard(dir);
  dir.Write("victim", "must stay");
  ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "$$TEMP$$.VK").c_str()), 0);
  Written w = Write(dir, 2);
  ASSERT_EQ(w.run.exit_code, 0);
  EXPECT_TRUE(SameBytes(dir.Read("victim"), "must stay"));
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), ExpectedUserFile(w.user)));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"RECORDS.DAT", "USERS", "victim"}));

  TempDir plain;
  WriteBoard(plain);
  plain.Write("$$TEMP$$.VK", std::string(100000, 'j'));
  Written p = Write(plain, 2);
  ASSERT_EQ(p.run.exit_code, 0);
  EXPECT_TRUE(SameBytes(plain.Read("USERS"), ExpectedUserFile(p.user)));
  EXPECT_FALSE(plain.Exists("$$TEMP$$.VK"));
}

TEST(WriteChanges, AUserFileInAnotherDirectoryIsReplacedThereUnderItsOwnName) {
  TempDir dir;
  WriteBoard(dir, "pcb/users");
  ::chmod((dir / "pcb/users").c_str(), 0640);
  Written w = Write(dir, 2, "PCB\\USERS");
  ASSERT_EQ(w.run.exit_code, 0);
  EXPECT_TRUE(SameBytes(dir.Read("pcb/users"), ExpectedUserFile(w.user)));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"RECORDS.DAT", "pcb"}));
  EXPECT_EQ(std::filesystem::directory_iterator(dir / "pcb")->path().filename(), "users");
  struct stat st;
  ASSERT_EQ(::stat((dir / "pcb/users").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(WriteChanges, AUserFileOnAnotherFilesystemIsReplacedWithoutBeingLost) {
  TempDir dir;
  struct stat here, there;
  if (::stat("/dev/shm", &there) != 0 || ::stat(dir.path().c_str(), &here) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second filesystem at /dev/shm";
  char pattern[] = "/dev/shm/varnek-drive-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string drive = pattern;
  dir.Write("RECORDS.DAT", RecordsBytes(Records()));
  {
    std::ofstream out(drive + "/USERS", std::ios::binary);
    out << UserFileBytes(Users());
  }
  Written w = Write(dir, 2, "X:\\USERS", {{"VARNEK_DRIVE_X", drive}});
  std::ifstream in(drive + "/USERS", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(drive)) left.push_back(e.path().filename().string());
  std::filesystem::remove_all(drive);
  ASSERT_EQ(w.run.exit_code, 0);
  EXPECT_TRUE(SameBytes(bytes, ExpectedUserFile(w.user)));
  EXPECT_EQ(left, std::vector<std::string>{"USERS"});
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"RECORDS.DAT"}));
}

// A torn file stops its pass before anything is replaced; a stop in the
// second pass leaves the first pass's file written.
TEST(WriteChanges, ATornUserFileStopsWithBothFilesUntouched) {
  TempDir dir;
  WriteBoard(dir);
  const std::string torn = UserFileBytes(Users()) + std::string(123, 't');
  dir.Write("USERS", torn);
  Written w = Write(dir, 2);
  EXPECT_EQ(w.run.exit_code, 100);
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), torn));
  EXPECT_TRUE(SameBytes(dir.Read("RECORDS.DAT"), RecordsBytes(Records())));
}

TEST(WriteChanges, ATornRecordFileStopsAfterTheUserFileWasWritten) {
  TempDir dir;
  WriteBoard(dir);
  const std::string torn = RecordsBytes(Records()) + std::string(5000, 't');
  dir.Write("RECORDS.DAT", torn);
  Written w = Write(dir, 2);
  EXPECT_EQ(w.run.exit_code, 100);
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), ExpectedUserFile(w.user)));
  EXPECT_TRUE(SameBytes(dir.Read("RECORDS.DAT"), torn));
}

// A node holds the user file open for its whole session and writes its
// callers' records through that handle. The caller's record is written where
// it lies (a replacement would leave the node writing into a file without a
// name), and what the node writes afterwards lands in the file.
TEST(WriteChanges, AUserFileHeldOpenByANodeIsWrittenInPlaceAndKeepsTheNodesWrites) {
  TempDir dir;
  WriteBoard(dir);
  const int node = ::open((dir / "USERS").c_str(), O_RDWR);
  ASSERT_GE(node, 0);
  Written w = Write(dir, 2);
  const std::string stamp = "12:34";
  ASSERT_EQ(::pwrite(node, stamp.data(), stamp.size(), 2 * 400 + 93), 5);  // MARY's last time on
  struct stat held, named;
  ASSERT_EQ(::fstat(node, &held), 0);
  ::close(node);
  ASSERT_EQ(w.run.exit_code, 0);
  ASSERT_EQ(::stat((dir / "USERS").c_str(), &named), 0);
  EXPECT_EQ(held.st_ino, named.st_ino) << "the node's file is still the user file";
  std::string expected = ExpectedUserFile(w.user);
  expected.replace(2 * 400 + 93, 5, stamp);
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), expected));
  const auto records = Records();
  EXPECT_TRUE(SameBytes(dir.Read("RECORDS.DAT"), demo::FormRecordBytes(records[0]) + EditedForm(1) +
                                                      demo::FormRecordBytes(records[2]) + EditedForm(1)));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"RECORDS.DAT", "USERS"}));
}

TEST(WriteChanges, AReplacedFileKeepsItsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  TempDir dir;
  WriteBoard(dir);
  ASSERT_EQ(::chown((dir / "USERS").c_str(), 1234, 2345), 0);
  ASSERT_EQ(::chmod((dir / "USERS").c_str(), 0660), 0);
  ASSERT_EQ(::chown((dir / "RECORDS.DAT").c_str(), 1234, 2346), 0);
  ASSERT_EQ(::chmod((dir / "RECORDS.DAT").c_str(), 0604), 0);
  Written w = Write(dir, 2);
  ASSERT_EQ(w.run.exit_code, 0);
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), ExpectedUserFile(w.user)));
  for (auto [name, gid, mode] : {std::tuple{"USERS", 2345u, 0660u}, std::tuple{"RECORDS.DAT", 2346u, 0604u}}) {
    struct stat st;
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u) << name;
    EXPECT_EQ(st.st_gid, gid) << name;
    EXPECT_EQ(st.st_mode & 07777, mode) << name;
  }
}

TEST(WriteChanges, AUserFileReachedThroughALinkIsReplacedWhereTheLinkLeads) {
  TempDir dir;
  dir.Write("RECORDS.DAT", RecordsBytes(Records()));
  dir.Write("REAL/USERS", UserFileBytes(Users()));
  dir.MakeDir("PCB");
  ASSERT_EQ(::symlink("../REAL/USERS", (dir / "PCB/USERS").c_str()), 0);
  Written w = Write(dir, 2, "PCB\\USERS");
  ASSERT_EQ(w.run.exit_code, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "PCB/USERS"));
  EXPECT_EQ(std::filesystem::read_symlink(dir / "PCB/USERS"), "../REAL/USERS");
  EXPECT_TRUE(SameBytes(dir.Read("REAL/USERS"), ExpectedUserFile(w.user)));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"PCB", "REAL", "RECORDS.DAT"}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "REAL"), {}), 1);
}

struct FaultCase {
  const char* name;
  platform::DosFault fault;
  bool complete_copy_left;  // the temporary file holds the whole new user file
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class WriteChangesFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(WriteChangesFault, StopsWithTheOldFilesInPlace) {
  const FaultCase& c = GetParam();
  TempDir dir;
  WriteBoard(dir);
  varnek::UserRecord user;
  RunResult run = RunIn(dir, {.before = [&](platform::Pc& pc) { pc.InjectDosFault(c.fault); }},
                        [&](platform::Pc& pc) {
                          ViewProgram vp(pc);
                          varnek::NameList list = ListOf(pc, Records());
                          ListKeeper keeper(pc, list);
                          varnek::FormRecord form = FormFrom(demo::FormRecordBytes(Records()[1]));
                          user = UserFrom(demo::UserRecordBytes(Users()[1]));
                          varnek::WriteChanges(vp.program, form, user, list, 2);
                        });
  EXPECT_EQ(run.exit_code, c.fault.error);
  EXPECT_TRUE(SameBytes(dir.Read("USERS"), UserFileBytes(Users())));
  EXPECT_TRUE(SameBytes(dir.Read("RECORDS.DAT"), RecordsBytes(Records())));
  if (c.complete_copy_left) {
    EXPECT_TRUE(SameBytes(dir.Read("$$TEMP$$.VK"), ExpectedUserFile(user)));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteChangesFault,
                         ::testing::Values(FaultCase{"ReadFails", {0x3F, 30, 1}, false},
                                           FaultCase{"WriteFails", {0x40, 29, 1}, false},
                                           FaultCase{"ReplaceFails", {0x56, 5, 1}, true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
