// DOS names through the one resolver, the same table on every system: each
// DOS rule (separators, case, ".", "..", trailing dots and blanks, the empty
// name, NUL, devices, mapped drives, a leading separator) gives the same
// place on POSIX and on Windows; only the form of the host path is the
// host's.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "platform/dos/host_files.h"
#include "platform/dos/names.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;
using namespace std::string_view_literals;

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

struct NameCase {
  const char* label;
  std::string_view name;  // as the program gives it; "{run}" is the run's directory without its drive letter
  // Where it must lead: "RUN", "UP" (the directory above the run's), "D"
  // (drive D's directory) or "M" (drive M's, which is missing), then its
  // names below; "" for a device.
  const char* expected;
  std::uint16_t error = 0;
  bool exists = true;
  platform::Device device = platform::Device::None;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class DosNameRules : public ::testing::TestWithParam<NameCase> {};

// A host path from the table's form: its base, then its names in the host's
// separator.
std::string HostPath(std::string_view expected, const std::map<std::string, std::string, std::less<>>& bases) {
  const std::size_t slash = expected.find('/');
  std::string path = bases.find(expected.substr(0, slash))->second;
  if (slash == std::string_view::npos) return path;
  for (char c : expected.substr(slash)) path += c == '/' ? kSeparator : c;
  return path;
}

TEST_P(DosNameRules, LeadToTheSamePlaceOnEverySystem) {
  const NameCase& c = GetParam();
  TempDir dir, drive;
  dir.Write("PCB/USERS", "u");
  dir.Write("pcb2/Mixed.Dat", "m");
  dir.Write("PCB/Main/PCBOARD.DAT", "p");
  drive.Write("BOARD/CNF.DAT", "c");
  const std::string run = platform::host::AbsoluteDirectory(dir.path());
  const std::string mapped = platform::host::AbsoluteDirectory(drive.path());
  const std::map<std::string, std::string> env = {{"VARNEK_DRIVE_D", mapped},
                                                  {"VARNEK_DRIVE_M", run + kSeparator + "NOPE"},
                                                  {"VARNEK_DRIVE_T", mapped + "/"}};
  const std::map<std::string, std::string, std::less<>> bases = {
      {"RUN", run}, {"UP", run.substr(0, run.find_last_of(kSeparator))}, {"D", mapped}, {"M", run + kSeparator + "NOPE"}};

  std::string name(c.name);
  if (const std::size_t at = name.find("{run}"); at != std::string::npos)
    name.replace(at, 5, run.size() >= 2 && run[1] == ':' ? run.substr(2) : run);
  const platform::ResolvedName r = platform::ResolveDosName(name, run, env);
  EXPECT_EQ(r.error, c.error);
  EXPECT_EQ(r.device, c.device);
  if (c.device == platform::Device::None) {
    EXPECT_EQ(r.host_path, HostPath(c.expected, bases));
    EXPECT_EQ(r.exists, c.exists && c.error == 0);
  }
}

constexpr platform::Device kCon = platform::Device::Con;
constexpr platform::Device kNul = platform::Device::Nul;

INSTANTIATE_TEST_SUITE_P(
    Cases, DosNameRules,
    ::testing::Values(
        // Separators and case: each name that has no entry of exactly its
        // case takes the entry's, directories on the way as the file.
        NameCase{"Backslashes", "PCB\\USERS"sv, "RUN/PCB/USERS"},
        NameCase{"Slashes", "pcb/users"sv, "RUN/PCB/USERS"},
        NameCase{"CaseOfEachEntry", "pcb\\users"sv, "RUN/PCB/USERS"},
        NameCase{"MixedCaseOnTheDisk", "PCB2\\MIXED.DAT"sv, "RUN/pcb2/Mixed.Dat"},
        NameCase{"DeeperDown", "pcb\\MAIN\\pcboard.dat"sv, "RUN/PCB/Main/PCBOARD.DAT"},
        NameCase{"ANewFileKeepsItsCase", "pcb\\New.Dat"sv, "RUN/PCB/New.Dat", 0, false},
        // "." and "..": words of the name, taken before the disk is looked at.
        NameCase{"Dots", ".\\PCB\\.\\USERS"sv, "RUN/PCB/USERS"},
        NameCase{"DotDot", "PCB\\MAIN\\..\\USERS"sv, "RUN/PCB/USERS"},
        NameCase{"DotDotAfterAMissingDirectory", "PCB\\NOPE\\..\\USERS"sv, "RUN/PCB/USERS"},
        NameCase{"AboveTheRunsDirectory", "PCB\\..\\.."sv, "UP"},
        // Trailing dots and blanks: a name's and an extension's blanks, and
        // the dot of an empty extension, go.
        NameCase{"TrailingDot", "PCB\\USERS."sv, "RUN/PCB/USERS"},
        NameCase{"TrailingBlanks", "PCB\\USERS  "sv, "RUN/PCB/USERS"},
        NameCase{"TrailingDotsAndBlanks", "PCB\\USERS. ."sv, "RUN/PCB/USERS"},
        NameCase{"BlanksOfTheNameAndOfTheExtension", "PCB2\\MIXED .DAT "sv, "RUN/pcb2/Mixed.Dat"},
        NameCase{"ADirectoryWithATrailingDot", "PCB.\\USERS"sv, "RUN/PCB/USERS"},
        NameCase{"ANewFileWithATrailingDot", "PCB\\NEW.DAT."sv, "RUN/PCB/NEW.DAT", 0, false},
        // The empty name and NUL: a name ends at its first NUL; an empty last
        // name is the directory itself.
        NameCase{"TheEmptyName", ""sv, "RUN"},
        NameCase{"ADirectoryWithItsSeparator", "PCB\\"sv, "RUN/PCB"},
        NameCase{"NulEndsTheName", "PCB\\USERS\0junk"sv, "RUN/PCB/USERS"},
        NameCase{"NulBeforeDotDot", "PCB\0\\..\\USERS"sv, "RUN/PCB"},
        NameCase{"NulOfANewName", "NEW\0.DAT"sv, "RUN/NEW", 0, false},
        NameCase{"NulFirst", "\0PCB"sv, "RUN"},
        // A directory missing on the way: 3, with where the name would lie.
        NameCase{"AMissingDirectory", "NODIR\\USERS"sv, "RUN/NODIR/USERS", 3},
        NameCase{"AFileOnTheWay", "pcb\\users\\X"sv, "RUN/PCB/USERS/X", 3},
        // Drives: VARNEK_DRIVE_X's directory is the whole drive.
        NameCase{"AMappedDrive", "d:\\board\\cnf.dat"sv, "D/BOARD/CNF.DAT"},
        NameCase{"ADrivesCurrentDirectoryIsItsRoot", "D:board\\CNF.DAT"sv, "D/BOARD/CNF.DAT"},
        NameCase{"AMappedDriveWrittenWithItsSeparator", "T:\\BOARD\\CNF.DAT"sv, "D/BOARD/CNF.DAT"},
        NameCase{"TheDriveItself", "D:"sv, "D"},
        NameCase{"DriveThenDotDot", "D:.."sv, "D"},
        NameCase{"DriveRootThenDotDot", "D:\\.."sv, "D"},
        NameCase{"TwiceAboveADirectory", "d:\\board\\..\\.."sv, "D"},
        NameCase{"AboveTheDrivesRootOnTheWay", "D:\\..\\..\\BOARD\\CNF.DAT"sv, "D/BOARD/CNF.DAT"},
        NameCase{"ANewFileOnADrive", "D:\\NEW.DAT"sv, "D/NEW.DAT", 0, false},
        NameCase{"AFileOnADriveWhoseDirectoryIsMissing", "M:\\X.DAT"sv, "M/X.DAT", 3},
        NameCase{"ADriveWhoseDirectoryIsMissing", "M:"sv, "M", 3},
        // A leading separator: the root of the run's drive, above which ".."
        // never climbs.
        NameCase{"FromTheRunsDrivesRoot", "{run}\\pcb\\users"sv, "RUN/PCB/USERS"},
        NameCase{"AboveTheRoot", "\\..\\..{run}\\PCB\\USERS"sv, "RUN/PCB/USERS"},
        // Devices, in any directory and with any extension.
        NameCase{"Con", "con"sv, "", 0, true, kCon},
        NameCase{"NulWithAnExtension", "PCB\\NUL.TXT"sv, "", 0, true, kNul},
        NameCase{"ConWithATrailingDot", "CON."sv, "", 0, true, kCon},
        NameCase{"NulWithBlanks", "nul  .dat "sv, "", 0, true, kNul},
        NameCase{"ADeviceInAMissingDirectory", "NODIR\\CON"sv, "", 0, true, kCon},
        NameCase{"ADeviceOnADrive", "D:\\con.log"sv, "", 0, true, kCon},
        NameCase{"NoDeviceThatBeginsLikeOne", "CONFIG.SYS"sv, "RUN/CONFIG.SYS", 0, false}),
    [](const auto& p) { return std::string(p.param.label); });

}  // namespace
