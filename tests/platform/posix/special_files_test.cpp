// Special files in place of a board's files (a FIFO, a socket, a device):
// DOS refuses to open them at once, and the start-up and the export say
// which file it is and end, instead of waiting for ever in an open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "frame/startup_fixture.h"
#include "support/deadline.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;
using platform::Pc;

void MakeFifo(const std::string& path) {
  std::remove(path.c_str());
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0) << path;
}

void MakeSocket(const std::string& path) {
  std::remove(path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  ::close(fd);  // the socket file stays
}

void MakeLink(const std::string& path, const std::string& to) {
  std::remove(path.c_str());
  ASSERT_EQ(::symlink(to.c_str(), path.c_str()), 0) << path;
}

// What to put in place of a file.
enum class Special { Fifo, Socket, LinkToFifo, LinkToDevice };

void MakeSpecial(const TempDir& dir, const std::string& name, Special kind) {
  const std::string path = dir / name;
  switch (kind) {
    case Special::Fifo: MakeFifo(path); break;
    case Special::Socket: MakeSocket(path); break;
    case Special::LinkToFifo:
      MakeFifo(dir / "elsewhere.fifo");
      MakeLink(path, dir / "elsewhere.fifo");
      break;
    case Special::LinkToDevice: MakeLink(path, "/dev/null"); break;
  }
}

const char* NameOf(Special kind) {
  const char* names[] = {"a FIFO", "a socket", "a link to a FIFO", "a link to /dev/null"};
  return names[static_cast<int>(kind)];
}

// The descriptor of this process that has `path` open blocks its reads and
// writes (no O_NONBLOCK): -1 when none has it open.
int NonBlocking(const std::string& path) {
  struct stat want;
  if (::stat(path.c_str(), &want) != 0) return -1;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    struct stat st;
    if (::stat(e.path().c_str(), &st) != 0 || st.st_ino != want.st_ino || st.st_dev != want.st_dev) continue;
    std::ifstream info("/proc/self/fdinfo/" + e.path().filename().string());
    std::string key, flags;
    while (info >> key >> flags)
      if (key == "flags:") return (std::stoi(flags, nullptr, 8) & O_NONBLOCK) != 0;
  }
  return -1;
}

// DOS's open (21h, 3Dh): the error, or 0.
std::uint16_t DosOpen(Pc& pc, const std::string& name, std::uint8_t access, std::uint16_t& handle) {
  platform::Registers r;
  r.ax = static_cast<std::uint16_t>(0x3D00 | access);
  std::vector<char> asciiz(name.begin(), name.end());
  asciiz.push_back('\0');
  pc.Intr(0x21, r, asciiz.data());
  handle = r.ax;
  return r.carry() ? r.ax : 0;
}

TEST(SpecialFiles, ADosOpenOfAnythingButARegularFileIsRefusedAtOnce) {
  for (Special kind : {Special::Fifo, Special::Socket, Special::LinkToFifo, Special::LinkToDevice}) {
    for (std::uint8_t access : {0, 1, 2}) {
      TempDir dir;
      MakeSpecial(dir, "USERS", kind);
      std::uint16_t error = 0;
      {
        Deadline deadline(5s, std::string("a DOS open of ") + NameOf(kind));
        RunIn(dir, {}, [&](Pc& pc) {
          std::uint16_t handle = 0;
          error = DosOpen(pc, "USERS", access, handle);
        });
      }
      EXPECT_EQ(error, 5) << NameOf(kind) << ", access " << int{access};
    }
  }
}

TEST(SpecialFiles, ARegularFileOpensAndItsReadsWaitForTheDiskAsEver) {
  TempDir dir;
  dir.Write("USERS", "user records");
  std::uint16_t error = 1;
  int non_blocking = -1;
  RunIn(dir, {}, [&](Pc& pc) {
    std::uint16_t handle = 0;
    error = DosOpen(pc, "USERS", 2, handle);
    non_blocking = NonBlocking(dir / "USERS");
  });
  EXPECT_EQ(error, 0);
  EXPECT_EQ(non_blocking, 0) << "the open's O_NONBLOCK is cleared again";
}

// ---- The start-up ------------------------------------------------------------

struct StartCase {
  const char* name;
  std::string file;  // in the board, replaced by the special file
  Special kind;
  bool with_cnf;     // else the questions are answered first
  std::string message;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartUpBeside : public ::testing::TestWithParam<StartCase> {};

// The message, exit code 0, VARNEK.CNF as it was (erased only for a path
// that proves missing), and the special file left as it is.
TEST_P(StartUpBeside, ASpecialFileEndsTheStartAtOnceNamingIt) {
  const StartCase& c = GetParam();
  TempDir dir;
  startup_testing::WriteBoard(dir);
  dir.Write("MARAVIND.CFG", "Maravind\r\n1\r\nN\r\nN\r\nN\r\n0\r\nx\r\nFORM1.TPL\r\nentry\r\nY\r\n");
  dir.Write("FORM1.TPL", "Name: *\r\n");
  const std::string cnf = CnfBytes("PCB\\PCBOARD.DAT", "PCB\\USERS", "MARAVIND.CFG");
  if (c.with_cnf) dir.Write("VARNEK.CNF", cnf);
  MakeSpecial(dir, c.file, c.kind);
  RunSetup setup;
  if (!c.with_cnf) setup.keys = TypedLines({"PCB\\PCBOARD.DAT", "MARAVIND.CFG"});
  RunResult run;
  {
    Deadline deadline(10s, std::string("the start with ") + c.name);
    run = RunIn(dir, setup);
  }
  EXPECT_EQ(run.exit_code, 0);
  const int row = c.with_cnf ? 1 : 5;  // after the two questions and their answers
  EXPECT_EQ(run.Row(row), c.message);
  EXPECT_EQ(run.Row(row + 1), "");
  EXPECT_EQ(run.keys_left, 0u);
  if (c.with_cnf && c.file != "VARNEK.CNF") {
    EXPECT_EQ(dir.Read("VARNEK.CNF"), cnf) << "VARNEK.CNF is kept";
  }
  if (!c.with_cnf) {
    EXPECT_FALSE(dir.Exists("VARNEK.CNF"));
  }
  struct stat st;
  EXPECT_EQ(::lstat((dir / c.file).c_str(), &st), 0);
  EXPECT_FALSE(S_ISREG(st.st_mode)) << "the special file is left as it is";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpBeside,
    ::testing::Values(
        StartCase{"RecordsFifo", "RECORDS.DAT", Special::Fifo, true, "RECORDS.DAT is a FIFO, not a regular file!"},
        StartCase{"VarnekCnfFifo", "VARNEK.CNF", Special::Fifo, true, "VARNEK.CNF is a FIFO, not a regular file!"},
        StartCase{"PcboardDatFifo", "PCB/PCBOARD.DAT", Special::Fifo, false,
                  "Pcboard.Dat file PCB\\PCBOARD.DAT is a FIFO, not a regular file!"},
        StartCase{"UserFileFifo", "PCB/USERS", Special::Fifo, true,
                  "Pcboard User file PCB\\USERS is a FIFO, not a regular file!"},
        StartCase{"UserFileLinkToFifo", "PCB/USERS", Special::LinkToFifo, true,
                  "Pcboard User file PCB\\USERS is a FIFO, not a regular file!"},
        StartCase{"UserFileSocket", "PCB/USERS", Special::Socket, true,
                  "Pcboard User file PCB\\USERS is a socket, not a regular file!"},
        StartCase{"UserFileDevice", "PCB/USERS", Special::LinkToDevice, true,
                  "Pcboard User file PCB\\USERS is a device, not a regular file!"},
        StartCase{"MaravindFifo", "MARAVIND.CFG", Special::Fifo, true,
                  "Config file for Maravind MARAVIND.CFG is a FIFO, not a regular file!"},
        StartCase{"TemplateFifo", "FORM1.TPL", Special::Fifo, true,
                  "Maravind number 1 template FORM1.TPL is a FIFO, not a regular file!"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- The export --------------------------------------------------------------

struct ExportCase {
  const char* name;
  std::string file;
  int exit_code;
  std::string message;  // on standard error, after "varnek export: "
};

TEST(SpecialFiles, TheExportSaysWhichFileIsAFifoAndWaitsForNone) {
  const ExportCase cases[] = {
      {"RECORDS.DAT", "RECORDS.DAT", 1, "RECORDS.DAT in <dir> is a FIFO, not a regular file"},
      {"VARNEK.CNF", "VARNEK.CNF", 1, "VARNEK.CNF in <dir> is a FIFO, not a regular file"},
      {"the Maravind configuration", "MARAVIND.CFG", 1,
       "the Maravind configuration \"MARAVIND.CFG\" named in VARNEK.CNF is a FIFO, not a regular file"},
      {"the user file", "USERS", 1, "the PCBoard user file \"USERS\" named in VARNEK.CNF is a FIFO, not a regular file"},
      {"a template", "FORM1.TPL", 0,
       "the template of form 1, \"FORM1.TPL\", is a FIFO, not a regular file: its answers are named "
       "form1_answer<K>"},
  };
  for (const ExportCase& c : cases) {
    TempDir dir;
    export_testing::WriteBoard(dir, {export_testing::Caller("ALICE", 10)}, {export_testing::Caller("ALICE", 10)},
                               {"Name: *\r\n"});
    MakeFifo(dir / c.file);
    export_testing::ExportRun run;
    {
      Deadline deadline(10s, std::string("the export with a FIFO for ") + c.name);
      run = export_testing::RunExport(dir, {});
    }
    std::string message = c.message;
    if (auto at = message.find("<dir>"); at != std::string::npos)
      message.replace(at, 5, std::filesystem::canonical(dir.path()).string());
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(run.err, "varnek export: " + message + "\n") << c.name;
  }
}

}  // namespace
