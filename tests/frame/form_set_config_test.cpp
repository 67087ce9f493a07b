// The Maravind configuration read at start-up: the number, flag and text
// lines, each template tested after its three lines, and the stops.
#include "frame/form_set_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "frame/startup.h"
#include "platform/runtime/testing.h"
#include "run/program.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;
using varnek::FormEntry;
using varnek::FormSetConfig;

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

struct Entry {
  std::string template_path, text;
  bool flag;
};

struct FormSetCase {
  std::string name;
  std::string file;                     // MARAVIND.CFG
  std::vector<std::string> templates;   // files that exist
  // What comes out when the reader returns:
  int exit_code = -1;                   // -1: it returns
  std::uint8_t form_count = 0;
  std::vector<Entry> forms = {};        // entries 1 to 3; missing ones empty
  bool flags[3] = {false, false, false};
  std::uint8_t number = 0;
  std::string text = "";
  std::string message = "";             // row 1 after a stop
};
void PrintTo(const FormSetCase& c, std::ostream* os) { *os << c.name; }

// Reads MARAVIND.CFG into `out` as StartUp does, on a run of its own.
RunResult ReadIn(const TempDir& dir, FormSetConfig& out) {
  return RunIn(dir, {}, [&](platform::Pc& pc) {
    varnek::Program program(pc);
    program.dos.InitDiagnostics();
    program.dos.ReadRetryCount();
    varnek::ReadFormSetConfig(program.pc, program.dos, "MARAVIND.CFG", out);
  });
}

class FormSetConfigTest : public ::testing::TestWithParam<FormSetCase> {};

TEST_P(FormSetConfigTest, Reads) {
  const auto& c = GetParam();
  TempDir dir;
  dir.Write("MARAVIND.CFG", c.file);
  for (const auto& t : c.templates) dir.Write(t, "Name: *\r\n");
  FormSetConfig config;
  RunResult run = ReadIn(dir, config);
  if (c.exit_code >= 0) {
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.Row(1).substr(0, c.message.size()), c.message) << run.screen;
  } else {
    EXPECT_EQ(run.exit_code, 0) << run.screen;
    EXPECT_EQ(run.Row(1), "");
  }
  EXPECT_EQ(config.FormCount, c.form_count);
  for (std::size_t i = 0; i < 3; ++i) {
    Entry want = i < c.forms.size() ? c.forms[i] : Entry{"", "", false};
    const FormEntry& got = config.Forms[i];
    EXPECT_EQ(got.TemplatePath.str(), want.template_path) << "form " << i + 1;
    EXPECT_EQ(got.EntryText.str(), want.text) << "form " << i + 1;
    EXPECT_EQ(got.EntryFlag, want.flag) << "form " << i + 1;
  }
  if (c.exit_code < 0) {
    EXPECT_EQ(config.Flag1, c.flags[0]);
    EXPECT_EQ(config.Flag2, c.flags[1]);
    EXPECT_EQ(config.Flag3, c.flags[2]);
    EXPECT_EQ(config.NumberValue, c.number);
    EXPECT_EQ(config.TextValue.str(), c.text);
  }
}

const std::string kLong(300, 'L');

INSTANTIATE_TEST_SUITE_P(
    Files, FormSetConfigTest,
    ::testing::Values(
        FormSetCase{.name = "TwoForms",
                    .file = Lines({"Maravind 2.0", "2", "Yes", "no", "y", "42", "Welcome, caller", "FORM1.TPL",
                                   "First form", "YES", "FORM2.TPL", "Second form", "No", "FORM3.TPL", "Third", "Y"}),
                    .templates = {"FORM1.TPL", "FORM2.TPL"},
                    .form_count = 2,
                    .forms = {{"FORM1.TPL", "First form", true}, {"FORM2.TPL", "Second form", false}},
                    .flags = {true, false, true},
                    .number = 42,
                    .text = "Welcome, caller"},
        FormSetCase{.name = "ZeroForms",
                    .file = Lines({"Maravind", "0", "N", "N", "N", "0", "x", "MISSING.TPL", "never", "read"}),
                    .text = "x"},
        FormSetCase{.name = "EmptyLine2TakesTheNextLine",
                    .file = Lines({"head", "", "1", "Y", "N", "Y", "7", "text", "FORM1.TPL", "entry", "y"}),
                    .templates = {"FORM1.TPL"},
                    .form_count = 1,
                    .forms = {{"FORM1.TPL", "entry", true}},
                    .flags = {true, false, true},
                    .number = 7,
                    .text = "text"},
        FormSetCase{.name = "TextAfterNumbersIsSkipped",
                    .file = Lines({"head", "  1 form follows", "Y", "Y", "Y", "12 minutes", "text", "FORM1.TPL",
                                   "entry", "n"}),
                    .templates = {"FORM1.TPL"},
                    .form_count = 1,
                    .forms = {{"FORM1.TPL", "entry", false}},
                    .flags = {true, true, true},
                    .number = 12,
                    .text = "text"},
        FormSetCase{.name = "FlagsTakeTheFirstCharacterOnly",
                    .file = Lines({"head", "1", " yes", "", "yN", "0", "", "FORM1.TPL", "", "nY"}),
                    .templates = {"FORM1.TPL"},
                    .form_count = 1,
                    .forms = {{"FORM1.TPL", "", false}},
                    .flags = {false, false, true}},
        FormSetCase{.name = "LongLinesAreCutAt255",
                    .file = Lines({kLong, "1", "Y", "N", "N", "3", kLong, "FORM1.TPL", kLong, "Y"}),
                    .templates = {"FORM1.TPL"},
                    .form_count = 1,
                    .forms = {{"FORM1.TPL", std::string(255, 'L'), true}},
                    .flags = {true, false, false},
                    .number = 3,
                    .text = std::string(255, 'L')},
        FormSetCase{.name = "OnlyLineOne", .file = Lines({"head"})},
        FormSetCase{.name = "NumbersKeepTheirLowByte",
                    .file = Lines({"head", "256", "N", "N", "N", "300", "t"}),
                    .number = 44,
                    .text = "t"},
        // More forms than a record holds: the first three are read.
        FormSetCase{.name = "MoreThanThreeFormsReadsThree",
                    .file = Lines({"head", "5", "N", "N", "N", "0", "t", "F1.TPL", "one", "y", "F2.TPL", "two", "n",
                                   "F3.TPL", "three", "y", "F4.TPL", "four", "y"}),
                    .templates = {"F1.TPL", "F2.TPL", "F3.TPL"},
                    .form_count = 3,
                    .forms = {{"F1.TPL", "one", true}, {"F2.TPL", "two", false}, {"F3.TPL", "three", true}},
                    .text = "t"},
        // Stops.
        FormSetCase{.name = "FileEndsBeforeForm2",
                    .file = Lines({"head", "2", "Y", "N", "N", "5", "text", "FORM1.TPL", "entry", "Y"}),
                    .templates = {"FORM1.TPL"},
                    .exit_code = 0,
                    .form_count = 2,
                    .forms = {{"FORM1.TPL", "entry", true}},
                    .message = "Maravind number 2 not found!"},
        FormSetCase{.name = "MissingFirstTemplateStopsBeforeTheSecond",
                    .file = Lines({"head", "2", "Y", "N", "N", "5", "text", "FORM1.TPL", "one", "Y", "FORM2.TPL", "two",
                                   "Y"}),
                    .templates = {"FORM2.TPL"},
                    .exit_code = 0,
                    .form_count = 2,
                    .forms = {{"FORM1.TPL", "one", true}},
                    .message = "Maravind number 1 not found!"},
        FormSetCase{.name = "MissingThirdTemplate",
                    .file = Lines({"head", "3", "Y", "N", "N", "5", "text", "F1.TPL", "one", "Y", "F2.TPL", "two", "N",
                                   "F3.TPL", "three", "Y"}),
                    .templates = {"F1.TPL", "F2.TPL"},
                    .exit_code = 0,
                    .form_count = 3,
                    .forms = {{"F1.TPL", "one", true}, {"F2.TPL", "two", false}, {"F3.TPL", "three", true}},
                    .message = "Maravind number 3 not found!"},
        FormSetCase{.name = "NonNumericLine2",
                    .file = Lines({"head", "two", "Y", "N", "N", "5", "text"}),
                    .exit_code = 106,
                    .message = "Runtime error 106 at "},
        FormSetCase{.name = "NonNumericLine6",
                    .file = Lines({"head", "1", "Y", "N", "N", "five", "text", "FORM1.TPL", "entry", "Y"}),
                    .exit_code = 106,
                    .form_count = 1,
                    .message = "Runtime error 106 at "}),
    [](const auto& p) { return p.param.name; });

TEST(FormSetConfig, MissingTemplateMessageStandsAloneOnAClearedScreen) {
  TempDir dir;
  dir.Write("MARAVIND.CFG", Lines({"head", "1", "Y", "N", "N", "5", "text", "GONE.TPL", "entry", "Y"}));
  FormSetConfig config;
  RunResult run = RunIn(dir, {}, [&](platform::Pc& pc) {
    varnek::Program program(pc);
    program.dos.InitDiagnostics();
    program.dos.ReadRetryCount();
    pc.TextColor(14);
    pc.Write("something on the screen before");
    pc.TextColor(7);
    varnek::ReadFormSetConfig(program.pc, program.dos, "MARAVIND.CFG", config);
  });
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.Row(1), "Maravind number 1 not found!");
  for (int r = 2; r <= 25; ++r) EXPECT_EQ(run.Row(r), "") << "row " << r;
  EXPECT_EQ(run.cells[1], 0x07);
}

TEST(FormSetConfig, TemplateThatCannotBeOpenedCountsAsMissing) {
  TempDir dir;
  dir.Write("MARAVIND.CFG", Lines({"head", "1", "Y", "N", "N", "5", "text", "FORM1.TPL", "entry", "Y"}));
  dir.MakeDir("FORM1.TPL");  // exists, but cannot be opened for reading and writing
  FormSetConfig config;
  RunResult run = ReadIn(dir, config);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.Row(1), "Maravind number 1 not found!");
}

TEST(FormSetConfig, ReadThroughTheSharedDriver) {
  TempDir dir;
  dir.Write("MARAVIND.CFG", Lines({"head", "0", "Y", "N", "N", "5", "text"}));
  FormSetConfig config;
  std::vector<std::uint8_t> open_modes;
  RunResult run = RunIn(dir,
                        {.before =
                             [&](platform::Pc& pc) {
                               // Refused twice, as while Maravind holds it: retried.
                               platform::InjectDosFault(pc, {0x3D, 5, 2});
                               platform::SetInterruptTrace(pc, [&](std::uint8_t n, const platform::Registers& r) {
                                 if (n == 0x21 && r.ah() == 0x3D) open_modes.push_back(r.al());
                               });
                             }},
                        [&](platform::Pc& pc) {
                          varnek::Program program(pc);
                          program.dos.InitDiagnostics();
                          program.dos.ReadRetryCount();
                          varnek::ReadFormSetConfig(program.pc, program.dos, "MARAVIND.CFG", config);
                        });
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.Row(1), " DOS error [ACCESS DENIED] on file [MARAVIND.CFG] during [OPEN]");
  EXPECT_EQ(run.Row(2), " DOS error [ACCESS DENIED] on file [MARAVIND.CFG] during [OPEN]");
  EXPECT_EQ(run.Row(3), "");
  EXPECT_EQ(open_modes, (std::vector<std::uint8_t>{0x40, 0x40, 0x40}));
  EXPECT_TRUE(config.Flag1);
  EXPECT_EQ(config.NumberValue, 5);
}

// The lines alone, for a reader that judges the templates itself: every form
// is read whether its template exists or not, and reading stops where the
// judge says so.
TEST(FormSetConfig, LinesAloneLeaveTheTemplatesToTheCaller) {
  TempDir dir;
  dir.Write("MARAVIND.CFG", Lines({"head", "3", "Y", "N", "N", "5", "text", "GONE1.TPL", "one", "Y", "GONE2.TPL",
                                   "two", "N", "GONE3.TPL", "three", "Y"}));
  struct Case {
    int stop_at;  // 0: never
    int returned;
    std::vector<int> asked;
  };
  const Case cases[] = {{0, 0, {1, 2, 3}}, {2, 2, {1, 2}}};
  for (const Case& c : cases) {
    FormSetConfig config;
    std::vector<int> asked;
    int returned = -1;
    RunResult run = RunIn(dir, {}, [&](platform::Pc& pc) {
      varnek::Program program(pc);
      returned = varnek::ReadFormSetLines(pc, program.dos, "MARAVIND.CFG", config, [&](int form, const FormEntry&) {
        asked.push_back(form);
        return form != c.stop_at;
      });
      // The file was closed either way: it can be read again at once.
      EXPECT_EQ(varnek::ReadFormSetLines(pc, program.dos, "MARAVIND.CFG", config,
                                         [](int, const FormEntry&) { return true; }),
                0);
    });
    EXPECT_EQ(run.exit_code, 0) << "stop at " << c.stop_at;
    EXPECT_EQ(run.Row(1), "") << "nothing on the screen";
    EXPECT_EQ(returned, c.returned) << "stop at " << c.stop_at;
    EXPECT_EQ(asked, c.asked) << "stop at " << c.stop_at;
    EXPECT_EQ(config.FormCount, 3);
    EXPECT_EQ(config.Forms[1].EntryText.str(), "two");
  }
}

}  // namespace
