// The command line. The interactive program takes no arguments of its own;
// around it are the options Linux tools have (help, version), the decoding
// of a run-time error's place, and the board directory to run in.
//
// Parsing is a pure function from the argument list to a small record; what
// is then printed is another, so that both are tested as tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnek {

// The characters the terminal is sent (--charset): chosen by the terminal
// type, UTF-8, or code page 437 for a BBS terminal.
enum class Charset { kDefault, kUtf8, kCp437 };

struct Invocation {
  enum class Action {
    kRun,      // the program, in `directory`
    kHelp,     // the usage, on standard output
    kVersion,  // "varnek VERSION"
    kWhere,    // the source file and line of the run-time error place `place`
    kMistake,  // a bad command line: `mistake` says what was wrong
  };
  Action action = Action::kRun;
  std::string directory = ".";  // kRun: the board directory
  bool window = false;          // kRun: the screen in a window of its own (--window)
  Charset charset = Charset::kDefault;  // kRun: --charset
  std::string place;            // kWhere: "SSSS:OOOO" as given
  std::string mistake;          // kMistake: one line, without "varnek: "
};

// The arguments after the program's name.
Invocation ParseArguments(const std::vector<std::string_view>& args);

// What a command line that does not run the program prints, and its exit
// code: 0 after help and version, 0 or 1 after a place was looked up (1 when
// no source file has its number), 2 after a mistake.
struct Reply {
  int exit_code = 0;
  std::string out;  // standard output
  std::string err;  // standard error
};

Reply ReplyTo(const Invocation& invocation);

// The source files (paths from the top of the tree) and line of a run-time
// error place such as "586B:0053" (a final '.' is allowed, as the report
// ends with one): "src/records/form_record.cpp:83", one a file whose name has
// the module number. False, with nothing found, when `place` is not of the
// form SSSS:OOOO (one to four hexadecimal digits each).
bool FindErrorPlace(std::string_view place, const std::vector<std::string_view>& sources,
                    std::vector<std::string>& found);

// The usage that --help prints.
std::string UsageText();

}  // namespace varnek
