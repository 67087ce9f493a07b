// The command line: argument lists to what is printed where, and the exit code.
#include "options/options.h"

#include <gtest/gtest.h>

#include "options/source_files.h"
#include "platform/runtime/error_place.h"

namespace varnek {
namespace {

using Action = Invocation::Action;

struct Case {
  std::vector<std::string_view> args;
  int exit_code;
  std::string out;  // what standard output starts with
  std::string err;  // what standard error starts with
};

// Every command line that does not run the program; each prints on one stream.
TEST(Options, RepliesToEachCommandLine) {
  const std::string usage = UsageText();
  const std::string version = std::string("varnek ") + ProgramVersion() + "\n";
  const std::string hint = "\nTry 'varnek --help' for more information.\n";
  const Case cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"/srv/bbs", "-h"}, 0, usage, ""},
      {{"--version"}, 0, version, ""},
      {{"-V"}, 0, version, ""},
      {{"--version", "--bogus"}, 0, version, ""},  // the first that answers wins
      {{"--where", "586B:0053."}, 0, "src/records/form_record.cpp:83\n", ""},
      {{"--where=586b:53"}, 0, "src/records/form_record.cpp:83\n", ""},
      {{"--where", "0001:0001"}, 1, "", "varnek: no source file of this program has module number 0001\n"},
      {{"--where"}, 2, "", "varnek: option '--where' needs a place (SSSS:OOOO)" + hint},
      {{"--where", "586B"}, 2, "", "varnek: '586B' is not a place of the form SSSS:OOOO"},
      {{"--where", "586B:00053"}, 2, "", "varnek: '586B:00053' is not a place"},
      {{"--where", "G86B:0053"}, 2, "", "varnek: 'G86B:0053' is not a place"},
      {{"--bogus"}, 2, "", "varnek: unrecognized option '--bogus'" + hint},
      {{"--bogus=1"}, 2, "", "varnek: unrecognized option '--bogus'" + hint},
      {{"--help=x"}, 2, "", "varnek: unrecognized option '--help'" + hint},
      {{"-x"}, 2, "", "varnek: invalid option -- 'x'" + hint},
      {{"-hV"}, 2, "", "varnek: invalid option -- 'h'" + hint},
      {{"/srv/bbs", "--bogus"}, 2, "", "varnek: unrecognized option '--bogus'"},
      {{"one", "two"}, 2, "", "varnek: unexpected argument 'two' (only one board directory can be given)" + hint},
      {{""}, 2, "", "varnek: the board directory is an empty name" + hint},
      {{"--charset"}, 2, "", "varnek: option '--charset' needs a value (utf-8 or cp437)" + hint},
      {{"--charset", "latin1"}, 2, "", "varnek: option '--charset' takes utf-8 or cp437, not 'latin1'" + hint},
      {{"--charset="}, 2, "", "varnek: option '--charset' takes utf-8 or cp437, not ''" + hint},
      {{"--charset=437", "/srv/bbs"}, 2, "", "varnek: option '--charset' takes utf-8 or cp437, not '437'"},
      {{"--charset", "--", "/srv/bbs"}, 2, "", "varnek: option '--charset' takes utf-8 or cp437, not '--'"},
  };
  for (const Case& c : cases) {
    std::string args;
    for (std::string_view a : c.args) args += " '" + std::string(a) + "'";
    Invocation call = ParseArguments(c.args);
    ASSERT_NE(call.action, Action::kRun) << args;
    Reply reply = ReplyTo(call);
    EXPECT_EQ(reply.exit_code, c.exit_code) << args;
    EXPECT_EQ(reply.out.substr(0, c.out.size()), c.out) << args;
    EXPECT_EQ(reply.err.substr(0, c.err.size()), c.err) << args;
    EXPECT_TRUE(reply.out.empty() || reply.err.empty()) << args;
    EXPECT_EQ(c.out.empty(), reply.out.empty()) << args;
    EXPECT_EQ(c.err.empty(), reply.err.empty()) << args;
  }
}

TEST(Options, TheProgramRunsInTheDirectoryGiven) {
  const struct {
    std::vector<std::string_view> args;
    std::string directory;
    bool window = false;
    Charset charset = Charset::kDefault;
  } cases[] = {
      {{}, "."},
      {{"/srv/bbs"}, "/srv/bbs"},
      {{"-"}, "-"},  // a lone dash is a name, as for other tools
      {{"--", "-board"}, "-board"},
      {{"--", "--help"}, "--help"},
      {{"--window"}, ".", true},
      {{"/srv/bbs", "--window"}, "/srv/bbs", true},
      {{"--", "--window"}, "--window", false},
      {{"--charset", "cp437"}, ".", false, Charset::kCp437},
      {{"--charset=CP437", "/srv/bbs"}, "/srv/bbs", false, Charset::kCp437},
      {{"/srv/bbs", "--charset", "utf-8"}, "/srv/bbs", false, Charset::kUtf8},
      {{"--charset=utf8"}, ".", false, Charset::kUtf8},
      {{"--charset", "cp437", "--charset", "utf-8"}, ".", false, Charset::kUtf8},  // the last one counts
  };
  for (const auto& c : cases) {
    Invocation call = ParseArguments(c.args);
    EXPECT_EQ(call.action, Action::kRun) << c.directory;
    EXPECT_EQ(call.directory, c.directory);
    EXPECT_EQ(call.window, c.window) << c.directory;
    EXPECT_EQ(call.charset, c.charset) << c.directory;
    EXPECT_EQ(ReplyTo(call).out, "");
  }
}

// The help names every option the parser takes, and fits a terminal.
TEST(Options, TheUsageNamesEveryOptionInLinesOf80Columns) {
  std::string usage = UsageText();
  for (const char* option : {"-h, --help", "-V, --version", "--where SSSS:OOOO", "--window", "--charset utf-8|cp437",
                             "[DIR]"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  std::size_t start = 0;
  for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
}

// Every source file of the program is found from its own module number,
// with the line as given; files whose names share a number are all named.
TEST(Options, EverySourceFileIsFoundFromItsModuleNumber) {
  const auto& sources = ProgramSourceFiles();
  ASSERT_FALSE(sources.empty());
  for (std::string_view path : sources) {
    char place[16];
    std::snprintf(place, sizeof place, "%04X:%04X", platform::ModuleNumber(path), 0x1A2);
    std::vector<std::string> found;
    ASSERT_TRUE(FindErrorPlace(place, sources, found)) << place;
    EXPECT_NE(std::find(found.begin(), found.end(), std::string(path) + ":418"), found.end()) << place;
  }
  std::vector<std::string> found;
  ASSERT_TRUE(FindErrorPlace("586B:0053", {"a/form_record.cpp", "b/form_record.cpp", "c/other.cpp"}, found));
  EXPECT_EQ(found, (std::vector<std::string>{"a/form_record.cpp:83", "b/form_record.cpp:83"}));
}

}  // namespace
}  // namespace varnek
