// DOS on Windows files: share modes as DOS's, a replacement refused while
// another program holds the file, attributes kept, names on a Windows disk,
// long paths, sizes past 4 GiB and one run per directory.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>
// windows.h names its ReplaceFileW so; the PC's own is meant below.
#undef ReplaceFile

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fileshare/dos_layer.h"
#include "platform/dos/host_files.h"
#include "platform/dos/names.h"
#include "platform/dos/run_directory.h"
#include "platform/win32/win32_text.h"
#include "records/live_board_fixture.h"
#include "records/record_fixture.h"
#include "support/program_run.h"


namespace {

using namespace testing_support;
using platform::File;
using platform::Pc;

// Another program's handle on a file, opened with the share mode given.
class Holder {
 public:
  Holder(const std::string& path, DWORD share, DWORD access = GENERIC_READ | GENERIC_WRITE)
      : h_(::CreateFileW(platform::win32::SystemPath(path).c_str(), access, share, nullptr, OPEN_EXISTING, 0,
                         nullptr)) {}
  ~Holder() { Close(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool Open() const { return h_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (Open()) ::CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }
  bool WriteAt(std::int64_t at, const std::string& bytes) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(at);
    o.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(at) >> 32);
    DWORD n = 0;
    return ::WriteFile(h_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, &o) && n == bytes.size();
  }

 private:
  HANDLE h_;
};

// Two opens of one file through DOS, the second while the first is open: the
// second gets what DOS's sharing says.
TEST(ShareModes, TwoHandlesOnOneFileMeetAsUnderDos) {
  const struct {
    std::uint8_t first, second;
    std::uint16_t result;
    const char* what;
  } cases[] = {
      {0x20, 0x41, 32, "deny write (reading), then a writer"},
      {0x20, 0x40, 0, "deny write (reading), then a reader"},
      {0x42, 0x40, 0, "deny none (both), then a reader"},
      {0x42, 0x42, 0, "deny none (both), then a writer"},
      {0x42, 0x20, 32, "a writer, then deny write"},
      {0x40, 0x20, 0, "a reader, then deny write"},
      {0x10, 0x40, 32, "deny both, then a reader"},
      {0x31, 0x40, 32, "deny read (writing), then a reader"},
      {0x31, 0x41, 0, "deny read (writing), then a writer"},
      {0x02, 0x42, 0, "compatibility mode, then deny none"},
      {0x40, 0x52, 12, "a sharing mode DOS has not"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("USERS", std::string(800, 'u'));
    std::uint16_t result = 0xFFFF;
    RunResult r = RunIn(dir, {}, [&](Pc& pc) {
      File a, b;
      pc.Assign(a, "USERS");
      pc.Assign(b, "USERS");
      pc.SetFileMode(c.first);
      pc.Reset(a, 400);
      pc.SetFileMode(c.second);
      result = Unchecked(pc, [&] { pc.Reset(b, 400); });
      pc.Close(a);
    });
    EXPECT_EQ(r.exit_code, 0) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
  }
}

// The DOS file layer meets a file that another program holds, denying all,
// as it meets a sharing violation under DOS: it retries, reporting each
// failure, and then gives up with 32.
TEST(ShareModes, TheLayerRetriesAFileHeldDenyingAllAndReportsTheViolation) {
  TempDir dir;
  dir.Write("VARNEK.CNF", std::string(768, '\0'));
  Holder node(dir / "VARNEK.CNF", 0);
  ASSERT_TRUE(node.Open());
  RunResult r = RunIn(dir, {.env = {{"RETRY_COUNT", "2"}}}, [](Pc& pc) {
    fileshare::DosLayer layer(pc);
    layer.ReadRetryCount();
    const std::int16_t handle = layer.DosOpen("VARNEK.CNF", 0);
    pc.WriteLn();
    pc.Write(static_cast<std::int32_t>(handle));
    pc.Write(' ');
    pc.Write(static_cast<std::int32_t>(layer.LastDosError));
  });
  EXPECT_EQ(r.Row(1), " DOS error [32] on file [VARNEK.CNF] during [OPEN]");
  EXPECT_EQ(r.Row(2), " DOS error [32] on file [VARNEK.CNF] during [OPEN]");
  EXPECT_EQ(r.Row(4), "-1 32");
}

// A deletion's copy never takes the place of a RECORDS.DAT that another
// program holds open, whatever sharing that program allowed (deleting
// among it): the records move down in the file itself instead, and what
// the holder writes afterwards lands in RECORDS.DAT.
class HeldOpen : public ::testing::TestWithParam<DWORD> {};

TEST_P(HeldOpen, TheRecordsMoveDownInTheFileTheHolderHasOpen) {
  using namespace varnek::testing;
  varnek::testing::TempDir dir;
  WriteRecords(dir, 4);
  Holder node((dir / "RECORDS.DAT").string(), GetParam());
  ASSERT_TRUE(node.Open());
  OtherProgram host;
  Outcome outcome = Delete(dir, host, 4, 1);
  EXPECT_TRUE(node.WriteAt(3 * varnek::kFormRecordSize, RecordBytes(5)));
  node.Close();
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(RecordsInFile(dir / "RECORDS.DAT"), (std::vector<int>{2, 3, 4, 5})) << "the holder's record too";
  EXPECT_FALSE(std::filesystem::exists(dir / "$$TMP$$.VK"));
  EXPECT_FALSE(std::filesystem::exists(dir / "VARNEK.JNL"));
}

INSTANTIATE_TEST_SUITE_P(Sharing, HeldOpen,
                         ::testing::Values(FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE),
                         [](const ::testing::TestParamInfo<DWORD>& p) {
                           return std::string(p.param & FILE_SHARE_DELETE ? "ReadWriteAndDelete" : "ReadAndWrite");
                         });

DWORD AttributesOf(const std::string& path) { return ::GetFileAttributesW(platform::win32::SystemPath(path).c_str()); }

// The replaced file keeps its attributes (hidden, system, archive), by its
// open copy as by its name.
TEST(Replacement, KeepsTheFilesAttributes) {
  TempDir dir;
  dir.Write("RECORDS.DAT", "old records");
  dir.Write("VARNEK.CNF", "old cnf");
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(::SetFileAttributesW(platform::win32::SystemPath(dir / "RECORDS.DAT").c_str(), kept));
  ASSERT_TRUE(::SetFileAttributesW(platform::win32::SystemPath(dir / "VARNEK.CNF").c_str(), FILE_ATTRIBUTE_HIDDEN));
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    File original, copy, cnf;
    pc.Assign(original, "RECORDS.DAT");
    pc.Assign(copy, "$$TMP$$.VK");
    pc.Reset(original, 1);
    pc.Rewrite(copy, 1);
    const platform::FileStamp stamp = pc.Stamp(original);
    for (char ch : std::string("new records")) pc.Write(copy, &ch);
    pc.Commit(copy);
    pc.ReplaceFile(copy, original, stamp);
    pc.Assign(cnf, "$$TEMP$$.VK");
    pc.Rewrite(cnf, 1);
    for (char ch : std::string("new cnf")) pc.Write(cnf, &ch);
    pc.Close(cnf);
    pc.ReplaceFile(cnf, "VARNEK.CNF");
  });
  EXPECT_EQ(r.exit_code, 0) << r.screen;
  EXPECT_EQ(dir.Read("RECORDS.DAT"), "new records");
  EXPECT_EQ(dir.Read("VARNEK.CNF"), "new cnf");
  EXPECT_EQ(AttributesOf(dir / "RECORDS.DAT") & (kept | FILE_ATTRIBUTE_READONLY), kept);
  EXPECT_EQ(AttributesOf(dir / "VARNEK.CNF") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"RECORDS.DAT", "VARNEK.CNF"})) << "no copy, no old file left";
}

// A node that holds the user file open, writing its records under locks:
// the change writer writes the caller's records where they lie, each under
// a lock of its bytes (which Windows enforces against the node's writes
// too), and the node's own write after it is kept.
TEST(Replacement, AUserFileHeldByANodeIsWrittenInPlace) {
  TempDir dir;
  dir.Write("USERS", std::string(1200, 'u'));
  const std::string path = dir / "USERS";
  Holder node(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(node.Open());
  std::uint16_t replaced = 0;
  RunResult r = RunIn(dir, {}, [&](Pc& pc) {
    File original, copy;
    pc.Assign(original, "USERS");
    pc.Assign(copy, "$$TEMP$$.VK");
    pc.Reset(original, 400);
    pc.Rewrite(copy, 400);
    const platform::FileStamp stamp = pc.Stamp(original);
    std::string record(400, 'c');
    pc.Write(copy, record.data());
    pc.Commit(copy);
    replaced = Unchecked(pc, [&] { pc.ReplaceFile(copy, original, stamp); });
    pc.Close(copy);
    // Written in place instead, record 2 under its lock.
    pc.LockRecord(original, 1);
    pc.Seek(original, 1);
    pc.Write(original, record.data());
    pc.UnlockRecord(original, 1);
    pc.Close(original);
  });
  EXPECT_EQ(r.exit_code, 0) << r.screen;
  EXPECT_EQ(replaced, 32) << "refused while the node holds the file";
  EXPECT_TRUE(node.WriteAt(0, std::string(400, 'n')));
  node.Close();
  EXPECT_EQ(dir.Read("USERS"), std::string(400, 'n') + std::string(400, 'c') + std::string(400, 'u'));
}

struct NameCase {
  std::string name;      // as the program gives it
  std::string expected;  // host path
};

// What is Windows' own in DOS names (the rules every system shares are in
// tests/platform/names_test.cpp): drive letters are the system's drives
// unless VARNEK_DRIVE_X maps one, the run's drive without a separator is
// the run's directory, and the system finds a name whatever the case of a
// letter beyond A to Z.
TEST(DosNames, ResolveOnAWindowsDisk) {
  TempDir dir, drive;
  dir.Write("PCB/USERS", "u");
  std::ofstream(std::filesystem::path(dir.path()) / std::filesystem::path(u8"PCB/Caf\u00e9.Txt")) << "cafe";
  drive.Write("BOARD/CNF.DAT", "c");
  const std::string cwd = platform::host::AbsoluteDirectory(dir.path());
  const std::string mapped = platform::host::AbsoluteDirectory(drive.path());
  const std::string letter = cwd.substr(0, 1);
  const std::map<std::string, std::string> env = {{"VARNEK_DRIVE_D", mapped}};
  const NameCase cases[] = {
      {cwd + "\\PCB\\USERS", cwd + "\\PCB\\USERS"},
      {letter + ":PCB\\USERS", cwd + "\\PCB\\USERS"},  // the run's drive: relative to the run's directory
      {"PCB\\CAF\x90.TXT", cwd + "\\PCB\\Caf\xC3\xA9.Txt"},  // code page 437's capital E acute
  };
  for (const auto& c : cases) {
    platform::ResolvedName r = platform::ResolveDosName(c.name, cwd, env);
    EXPECT_EQ(r.error, 0) << c.name;
    EXPECT_TRUE(r.exists) << c.name;
    EXPECT_EQ(r.host_path, c.expected) << c.name;
  }
  // A drive VARNEK_DRIVE_X maps is the mapped directory, the run's own too.
  const std::map<std::string, std::string> run_drive_mapped = {{"VARNEK_DRIVE_" + letter, mapped}};
  EXPECT_EQ(platform::ResolveDosName(letter + ":BOARD\\CNF.DAT", cwd, run_drive_mapped).host_path,
            mapped + "\\BOARD\\CNF.DAT");
}

// A name given by its short form (as a DOS program knows it) leads to the
// entry's own name.
TEST(DosNames, AShortNameLeadsToTheLongOne) {
  TempDir dir;
  dir.Write("A Long Directory Name/Records File.Dat", "r");
  const std::string cwd = platform::host::AbsoluteDirectory(dir.path());
  const std::wstring long_path = platform::win32::SystemPath(cwd + "\\A Long Directory Name\\Records File.Dat");
  std::wstring short_path(MAX_PATH * 4, L'\0');
  const DWORD n = ::GetShortPathNameW(long_path.c_str(), short_path.data(), static_cast<DWORD>(short_path.size()));
  short_path.resize(n);
  // The directory's and the file's short names, below the run's directory.
  const std::string full_short = platform::win32::HostPath(short_path);
  const std::size_t file_at = full_short.find_last_of('\\');
  const std::string short_name =
      file_at == std::string::npos ? "" : full_short.substr(full_short.find_last_of('\\', file_at - 1) + 1);
  if (n == 0 || short_name.empty() || short_name.find(' ') != std::string::npos)
    GTEST_SKIP() << "no short names on this disk";
  const platform::ResolvedName r = platform::ResolveDosName(short_name, cwd, {});
  EXPECT_EQ(r.error, 0) << short_name;
  EXPECT_TRUE(r.exists) << short_name;
  EXPECT_EQ(r.host_path, cwd + "\\A Long Directory Name\\Records File.Dat") << short_name;
}

// A board deeper than the 260 characters of the system's short paths is
// read and written all the same.
TEST(DosNames, ALongPathWorks) {
  TempDir dir;
  std::string deep = dir.path();
  for (int i = 0; i < 6; ++i) deep += "/a-directory-name-of-forty-characters-" + std::to_string(i);
  ASSERT_GT(deep.size(), 260u);
  std::string level = dir.path();
  for (int i = 0; i < 6; ++i) {
    level += "/a-directory-name-of-forty-characters-" + std::to_string(i);
    ASSERT_TRUE(::CreateDirectoryW(platform::win32::SystemPath(level).c_str(), nullptr)) << level.size();
  }
  platform::ScriptedHost host;
  platform::RunOptions options;
  options.directory = deep;
  options.environment = std::map<std::string, std::string>{};
  Pc pc(host, options);
  std::string read_back;
  const int exit_code = pc.Run([&](Pc& p) {
    File f;
    p.Assign(f, "RECORDS.DAT");
    p.Rewrite(f, 4);
    p.Write(f, "deep");
    p.Close(f);
    p.Reset(f, 4);
    char buf[5] = {};
    p.Read(f, buf);
    p.Close(f);
    read_back = buf;
    p.Erase(f);
  });
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(read_back, "deep");
}

// Sizes and positions past 32 bits on Windows: nothing is cut down.
TEST(RecordFiles, SizesPast4GiBAreKeptWhole) {
  TempDir dir;
  const std::uint64_t size = (std::uint64_t{1} << 32) + 2 * 23066 + 100;
  dir.Write("BIG.DAT", "");
  {
    HANDLE h = ::CreateFileW(platform::win32::SystemPath(dir / "BIG.DAT").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    ::DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    ASSERT_TRUE(::SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end));
    ::CloseHandle(h);
  }
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    File f;
    pc.Assign(f, "BIG.DAT");
    pc.Reset(f, 23066);
    pc.Write(pc.FileSize(f));
    f.record_size = 1;
    pc.Write(' ');
    pc.Write(static_cast<std::int32_t>(Unchecked(pc, [&] { pc.FileSize(f); })));
    pc.Close(f);
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.Row(1), std::to_string(size / 23066) + " 131");
}

// One run per directory, however the directory is named: a second claim
// is refused while the first run lasts, and free again once it has ended.
TEST(RunDirectory, OneRunClaimsADirectoryUntilItEnds) {
  TempDir dir;
  dir.MakeDir("Board");
  platform::ScriptedHost host1, host2, host3;
  platform::RunOptions first, second;
  first.directory = dir / "Board";
  second.directory = dir / "BOARD\\";
  auto claim = [](Pc& pc) { return pc.ClaimDirectory("RECORDS.DAT"); };
  using platform::DirectoryClaim;
  {
    Pc a(host1, first);
    ASSERT_EQ(claim(a), DirectoryClaim::Claimed);
    Pc b(host2, second);
    EXPECT_EQ(claim(b), DirectoryClaim::HeldElsewhere) << "the same directory by another spelling";
  }
  Pc c(host3, second);
  EXPECT_EQ(claim(c), DirectoryClaim::Claimed) << "the first run's claim went with it";
  EXPECT_FALSE(dir.Exists("Board/VARNEK.LCK")) << "Windows claims by a named mutex alone";
}

TEST(RunDirectory, OnlyAnExistingDirectoryIsTaken) {
  TempDir dir;
  dir.MakeDir("BOARD");
  dir.Write("RECORDS.DAT", "x");
  EXPECT_EQ(platform::RunDirectoryProblem(dir.path()), "");
  EXPECT_EQ(platform::RunDirectoryProblem(dir / "BOARD"), "");
  EXPECT_NE(platform::RunDirectoryProblem(dir / "RECORDS.DAT"), "");
  EXPECT_NE(platform::RunDirectoryProblem(dir / "MISSING"), "");
}

}  // namespace
