// The start-up's text files through the shared driver: PCBOARD.DAT and the
// Maravind configuration, with the layer's retries and diagnostic line, and
// the form templates checked as the last start-up step.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/startup.h"
#include "platform/runtime/testing.h"
#include "run/program.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;
using platform::keys::Enter;
using platform::keys::Text;

const char* const kCnfLine = " DOS error [ACCESS DENIED] on file [PCB\\PCBOARD.DAT] during [OPEN]";

std::string PcboardDat(const std::string& line29) {
  std::string out;
  for (int i = 1; i <= 40; ++i) out += (i == 29 ? line29 : "line " + std::to_string(i)) + "\r\n";
  return out;
}

std::string Maravind(const std::vector<std::string>& templates, const std::string& count) {
  std::string out = "Maravind\r\n" + count + "\r\nY\r\nN\r\nN\r\n10\r\nWelcome\r\n";
  for (const auto& t : templates) out += t + "\r\nA form\r\nY\r\n";
  return out;
}

// A board whose VARNEK.CNF is in place, with two forms.
void WriteBoard(const TempDir& dir) {
  dir.Write("RECORDS.DAT", std::string(23066, '\0'));
  dir.Write("PCB/PCBOARD.DAT", PcboardDat("PCB\\USERS"));
  dir.Write("PCB/USERS", std::string(400, ' '));
  dir.Write("MARAVIND.CFG", Maravind({"FORMS\\ONE.TPL", "FORMS\\TWO.TPL"}, "2"));
  dir.Write("FORMS/ONE.TPL", "Name: *\r\n");
  dir.Write("FORMS/TWO.TPL", "City: *\r\n");
  dir.Write("VARNEK.CNF", CnfBytes("PCB\\PCBOARD.DAT", "PCB\\USERS", "MARAVIND.CFG"));
}

// Makes the next `times` opens through the DOS layer fail with access
// denied (the record-file opens of the existence tests do not count).
std::function<void(platform::Pc&)> RefuseLayerOpens(int times) {
  return [times](platform::Pc& pc) {
    auto left = std::make_shared<int>(times);
    platform::SetInterruptTrace(pc, [&pc, left](std::uint8_t number, const platform::Registers& in) {
      if (number == 0x21 && in.ah() == 0x3D && *left > 0) {
        --*left;
        platform::InjectDosFault(pc, {0x3D, 5, 1});
      }
    });
  };
}

std::vector<platform::ScriptedKey> Answers(const std::string& pcboard, const std::string& maravind) {
  return TypedLines({pcboard, maravind});
}

TEST(StartUpShared, ReadsTheFormSetConfiguration) {
  TempDir dir;
  WriteBoard(dir);
  varnek::FormSetConfig forms;
  RunResult run = RunIn(dir, {}, [&](platform::Pc& pc) {
    varnek::Program program(pc);
    varnek::StartUp(program);
    forms = program.form_set;
  });
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(forms.FormCount, 2);
  EXPECT_EQ(forms.Forms[0].TemplatePath.str(), "FORMS\\ONE.TPL");
  EXPECT_EQ(forms.Forms[1].TemplatePath.str(), "FORMS\\TWO.TPL");
  EXPECT_EQ(forms.Forms[2].TemplatePath.str(), "");
}

TEST(StartUpShared, MissingTemplateStopsTheStartUpAndKeepsVarnekCnf) {
  TempDir dir;
  WriteBoard(dir);
  std::string cnf = dir.Read("VARNEK.CNF");
  std::remove((dir / "FORMS/TWO.TPL").c_str());
  RunResult run = RunIn(dir, {});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.Row(1), "Maravind number 2 not found!");
  EXPECT_EQ(run.Row(2), "");
  EXPECT_EQ(dir.Read("VARNEK.CNF"), cnf);
}

TEST(StartUpShared, NonNumericFormCountIsRuntimeError106) {
  TempDir dir;
  WriteBoard(dir);
  dir.Write("MARAVIND.CFG", Maravind({"FORMS\\ONE.TPL"}, "one"));
  RunResult run = RunIn(dir, {});
  EXPECT_EQ(run.exit_code, 106);
  EXPECT_EQ(run.Row(1).rfind("Runtime error 106 at ", 0), 0u) << run.screen;
  EXPECT_TRUE(dir.Exists("VARNEK.CNF"));
}

// The program's start-up reads RETRY_COUNT: a PCBOARD.DAT that DOS keeps
// refusing costs that many lines and pauses, then the run-time error stop;
// VARNEK.CNF is not written.
TEST(StartUpShared, RefusedPcboardDatIsRetriedRetryCountTimes) {
  TempDir dir;
  WriteBoard(dir);
  std::remove((dir / "VARNEK.CNF").c_str());
  RunResult run = RunIn(dir, {.keys = Answers("PCB\\PCBOARD.DAT", "MARAVIND.CFG"),
                              .env = {{"RETRY_COUNT", "2"}},
                              .before = RefuseLayerOpens(99)});
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.Row(5), kCnfLine);
  EXPECT_EQ(run.Row(6), kCnfLine);
  EXPECT_EQ(run.Row(7).rfind("Runtime error 255 at ", 0), 0u) << run.screen;
  EXPECT_GE(run.elapsed_ms, 2u * 2945u);
  EXPECT_FALSE(dir.Exists("VARNEK.CNF"));
}

TEST(StartUpShared, PcboardDatRefusedOnceIsReadOnTheRetry) {
  TempDir dir;
  WriteBoard(dir);
  std::remove((dir / "VARNEK.CNF").c_str());
  RunResult run = RunIn(dir, {.keys = Answers("PCB\\PCBOARD.DAT", "MARAVIND.CFG"),
                              .before = RefuseLayerOpens(1)},
                        [](platform::Pc& pc) {
                          varnek::Program program(pc);
                          program.dos.InitDiagnostics();
                          program.dos.ReadRetryCount();
                          varnek::StartUp(program);
                          pc.Write("started");
                        });
  EXPECT_EQ(run.exit_code, 0) << run.screen;
  EXPECT_EQ(run.Row(5), kCnfLine);
  EXPECT_EQ(run.Row(6), "started");
  EXPECT_EQ(dir.Read("VARNEK.CNF"), CnfBytes("PCB\\PCBOARD.DAT", "PCB\\USERS", "MARAVIND.CFG"));
}

TEST(StartUpShared, PcboardDatInAMissingDirectoryStopsWith255) {
  TempDir dir;
  WriteBoard(dir);
  std::remove((dir / "VARNEK.CNF").c_str());
  RunResult run = RunIn(dir, {.keys = Answers("NOWHERE\\PCBOARD.DAT", "MARAVIND.CFG")});
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(run.Row(5), " DOS error [DIR NOT FOUND] on file [NOWHERE\\PCBOARD.DAT] during [OPEN]");
  EXPECT_EQ(run.Row(6).rfind("Runtime error 255 at ", 0), 0u) << run.screen;
  EXPECT_GE(run.elapsed_ms, 2945u);
  EXPECT_FALSE(dir.Exists("VARNEK.CNF"));
}

TEST(StartUpShared, MissingPcboardDatStopsWith2AndNoLine) {
  TempDir dir;
  WriteBoard(dir);
  std::remove((dir / "VARNEK.CNF").c_str());
  RunResult run = RunIn(dir, {.keys = Answers("PCB\\NONE.DAT", "MARAVIND.CFG")});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.Row(5).rfind("Runtime error 002 at ", 0), 0u) << run.screen;
  EXPECT_LT(run.elapsed_ms, 1000u);
}

}  // namespace
