// VARNEK.CNF of any bytes (three length-prefixed paths of 256 bytes) read by
// the start-up in a demo board, so that the paths it holds are used: the user
// file's and the Maravind configuration's existence tests, the configuration
// and its templates read. Drive X: is a directory of its own with a second
// set of the board's files (VARNEK_DRIVE_X); no other drive is mapped. The
// start-up ends by returning, by a halt with its message or by a run-time
// error stop (a short VARNEK.CNF, a configuration that is no number where it
// must be); it never waits for a key (CON and NUL read as empty). When it
// returns, the configuration is VARNEK.CNF's first 768 bytes and the file
// is still there. It changes no file but VARNEK.CNF, which it may erase. The
// words said after it are none when it passed, else a line or two, each one
// line of text that no byte of a path can break or turn into a terminal's
// command.
// Inputs whose names could lead out of the scratch directory are left out.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "demo_board.h"
#include "inside_scratch.h"
#include "frame/startup.h"
#include "messages/messages.h"
#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"
#include "run/program.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using fuzzing::Check;

// VARNEK.CNF with room behind its 768 bytes for the lines of a Maravind
// configuration, should its last path name VARNEK.CNF itself.
constexpr std::size_t kMaxInput = 4096;
constexpr std::size_t kFieldSize = 256;

// True when a path of VARNEK.CNF could name a file outside the scratch
// directory (inside_scratch.h): its paths start after their length bytes, and
// its lines count too, since its last path may name VARNEK.CNF itself, whose
// lines then give the templates' names.
bool CnfMayLeaveScratch(std::string_view bytes) {
  for (std::size_t field = 0; field < 3; ++field)
    if (fuzzing::IsSeparator(bytes, field * kFieldSize + 1)) return true;
  return fuzzing::LinesMayLeaveScratch(bytes);
}

struct Board {
  fs::path run;  // the run's directory: the demo board
  std::map<std::string, std::string> env;
};

// The board's files on drive X:, naming one another by drive.
void WriteDriveX(const fs::path& drive) {
  fs::create_directories(drive);
  demo::WritePcboardDat(drive / "PCBOARD.DAT", "X:\\USERS");
  demo::WriteUserFile(drive / "USERS", demo::DemoUsers());
  demo::WriteMaravindConfig(drive / "MARAVIND.CFG", std::vector<demo::FormEntry>{
                                                        {"X:\\FORM1.TXT", "First form", true},
                                                        {"x:\\Form2.Ans", "Second form", false},
                                                        {"X:FORM3.TXT", "Third form", true},
                                                    });
  const char* templates[] = {"FORM1.TXT", "FORM2.ANS", "FORM3.TXT"};
  for (int form = 1; form <= 3; ++form)
    demo::WriteTextFile(drive / templates[form - 1], demo::TemplateBytes(form));
}

// Each file's size and time of its last write, VARNEK.CNF left out.
using Snapshot = std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>>;

Snapshot Take(const fs::path& root, const fs::path& cnf) {
  Snapshot files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    if (e.path() == cnf) continue;
    // A directory's own time changes with VARNEK.CNF; its entries tell.
    if (e.is_regular_file()) files[e.path().string()] = {e.file_size(), e.last_write_time()};
    else files[e.path().string()] = {};
  }
  return files;
}

const Board& TheBoard() {
  static const Board board = [] {
    const fuzzing::ScratchDirectory& dir = fuzzing::Scratch();
    Board b;
    b.run = dir / "board";
    demo::MakeDemoBoard(b.run, false);
    WriteDriveX(dir / "drive_x");
    b.env = {{"VARNEK_DRIVE_X", (dir / "drive_x").string()}};
    // The board's own files are read as configurations too, when a path of
    // VARNEK.CNF names them: none of them may name a file outside.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir.path()))
      if (e.is_regular_file())
        Check(!fuzzing::LinesMayLeaveScratch(demo::ReadFileBytes(e.path())), "a board file names a path out");
    return b;
  }();
  return board;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return -1;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (CnfMayLeaveScratch(bytes)) return -1;
  const Board& board = TheBoard();
  const fuzzing::ScratchDirectory& dir = fuzzing::Scratch();
  const fs::path cnf = board.run / varnek::kVarnekCnf;
  static const Snapshot before = Take(dir.path(), cnf);
  demo::WriteTextFile(cnf, bytes);

  platform::ScriptedHost host;
  platform::RunOptions options;
  options.directory = board.run.string();
  options.environment = board.env;
  platform::Pc pc(host, options);
  bool started = false;
  pc.Run([&](platform::Pc& p) {
    varnek::Program program(p);
    varnek::StartUp(program);
    started = true;
    Check(std::memcmp(&program.config, bytes.data(), sizeof program.config) == 0,
          "the configuration is not VARNEK.CNF's bytes");
    Check(program.form_set.FormCount <= varnek::FormSetConfig::kMaxForms, "more forms than a record holds");
  });
  // VARNEK.CNF stays as it was, or is erased by a check that failed.
  const bool kept = fs::exists(cnf);
  Check(!kept || demo::ReadFileBytes(cnf) == bytes, "VARNEK.CNF was changed");
  Check(kept || !started, "VARNEK.CNF is gone after a start-up that passed");
  Check(Take(dir.path(), cnf) == before, "the start-up changed a file other than VARNEK.CNF");
  const std::vector<std::string> said = varnek::StopLines(pc.End());
  Check(started == said.empty(), started ? "words after a start-up that passed" : "no words after a stop");
  Check(said.size() <= 2, "more than two lines after a stop");
  for (const std::string& line : said) {
    Check(line.starts_with("varnek: "), "a line that is not Varnek's");
    for (char c : line) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control code in a line");
  }
  return 0;
}
