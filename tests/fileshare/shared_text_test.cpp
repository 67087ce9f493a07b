// The shared text-file driver under the PC's ordinary text-file operations.
#include "fileshare/shared_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "platform/runtime/testing.h"
#include "support/case_names.h"

namespace fileshare_test {
namespace {

using fileshare::AssignShared;
using fileshare::DosLayer;
using platform::Pc;
using platform::String;
using platform::TextFile;

// Every line of the file, read as the program reads lines.
std::vector<std::string> ReadLines(Pc& pc, TextFile& t) {
  std::vector<std::string> lines;
  while (!pc.Eof(t)) {
    String line;
    pc.Read(t, line);
    pc.ReadLn(t);
    lines.push_back(line.str());
  }
  return lines;
}

std::string NumberedLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + " of the file\r\n";
  return text;
}

TEST_F(LayerTest, AssignSharedBindsWithoutADosCall) {
  TextFile t;
  Run([&](Pc&, DosLayer& layer) { AssignShared(layer, t, std::string(70, 'N') + "  "); });
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(t.handle, -1);
  EXPECT_EQ(t.mode, platform::FileMode::Closed);
  EXPECT_EQ(t.buf_size, 128);
  EXPECT_EQ(t.buf_ptr, t.buffer.data());
  EXPECT_EQ(t.open_func, &fileshare::SharedOpen);
  EXPECT_EQ(std::string(t.name.data()), std::string(64, 'N'));
  for (std::size_t i = 64; i < t.name.size(); ++i) EXPECT_EQ(t.name[i], '\0') << i;
}

TEST_F(LayerTest, ReadsLinesAcrossBuffersUpToCtrlZ) {
  WriteHostFile("DATA.TXT", NumberedLines(20) + "\x1A" + "after the end\r\n");
  std::vector<std::string> lines;
  Run([&](Pc& pc, DosLayer& layer) {
    TextFile t;
    AssignShared(layer, t, "DATA.TXT");
    pc.Reset(t);
    lines = ReadLines(pc, t);
    pc.Close(t);
  });
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "line 1 of the file");
  EXPECT_EQ(lines[19], "line 20 of the file");
  // 20 lines of about 20 bytes: several 128-byte reads, each through the layer
  // with deny-none sharing.
  EXPECT_GE(Calls(0x3F).size(), 3u);
  for (const auto& c : Calls(0x3F)) EXPECT_EQ(c.cx, 128);
  ASSERT_EQ(Calls(0x3D).size(), 1u);
  EXPECT_EQ(Calls(0x3D)[0].al, 0x40);
  EXPECT_EQ(Calls(0x3E).size(), 1u);
}

TEST_F(LayerTest, KeepsTrailingBlanksInTheNameAndDropsThemForDos) {
  WriteHostFile("DATA.TXT", "one\r\n");
  std::vector<std::string> lines;
  std::string name_field;
  Run([&](Pc& pc, DosLayer& layer) {
    TextFile t;
    AssignShared(layer, t, "DATA.TXT   ");
    name_field = t.name.data();
    pc.Reset(t);
    lines = ReadLines(pc, t);
    pc.Close(t);
  });
  EXPECT_EQ(name_field, "DATA.TXT   ");
  EXPECT_EQ(lines, std::vector<std::string>{"one"});
}

struct OpenResultCase {
  std::string name;
  std::string file;        // opened for reading
  std::string retry;       // RETRY_COUNT
  std::uint16_t result;    // the pending I/O result after Reset
  int lines;
};
void PrintTo(const OpenResultCase& c, std::ostream* os) { *os << c.name; }

class SharedOpenTest : public LayerTest, public ::testing::WithParamInterface<OpenResultCase> {};

TEST_P(SharedOpenTest, FailedOpenGivesTheLayersResult) {
  const auto& c = GetParam();
  WriteHostFile("DATA.TXT", "one\r\n");
  std::uint16_t result = 0;
  platform::FileMode mode{};
  Run(
      [&](Pc& pc, DosLayer& layer) {
        // A successful call before leaves AX at 0.
        layer.DosFileExists("DATA.TXT");
        TextFile t;
        AssignShared(layer, t, c.file);
        pc.SetIoChecking(false);
        pc.Reset(t);
        result = pc.IOResult();
        mode = t.mode;
        if (result == 0) pc.Close(t);
      },
      c.retry);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(DiagnosticLines(), c.lines);
  if (c.result != 0) {
    EXPECT_EQ(mode, platform::FileMode::Closed);
  }
  ExpectPauses(c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SharedOpenTest,
    ::testing::Values(OpenResultCase{"Opens", "DATA.TXT", "", 0, 0},
                      OpenResultCase{"MissingFile", "NONE.TXT", "", 2, 0},
                      OpenResultCase{"MissingDirectory", "NODIR\\NONE.TXT", "", 65535, 1},
                      OpenResultCase{"BlankName", "   ", "", 0x3D40, 0},
                      // no attempt: AX still holds the 0 of the call before
                      OpenResultCase{"NoAttempts", "DATA.TXT", "-1", 65535, 0}),
    [](const auto& p) { return p.param.name; });

// With no attempt made, AX still holds the handle of an earlier create; the
// open must not pass that off as its error code.
TEST_F(LayerTest, OpenWithoutAttemptsFailsWith65535WhateverAXHeld) {
  WriteHostFile("DATA.TXT", "one\r\n");
  std::uint16_t ax_before = 0, result = 0;
  Run(
      [&](Pc& pc, DosLayer& layer) {
        std::int16_t other = layer.DosCreate("OTHER.TXT");
        ax_before = layer.DosRegs.ax;
        TextFile t;
        AssignShared(layer, t, "DATA.TXT");
        pc.SetIoChecking(false);
        pc.Reset(t);
        result = pc.IOResult();
        layer.DosClose(other);
      },
      "$FFFF");
  EXPECT_GE(ax_before, 5);
  EXPECT_EQ(result, 65535);
  EXPECT_EQ(Calls(0x3D).size(), 0u);
}

TEST_F(LayerTest, OpenKeptRefusedStopsWithRuntimeError255) {
  WriteHostFile("DATA.TXT", "one\r\n");
  int code = Run([&](Pc& pc, DosLayer& layer) {
    TextFile t;
    AssignShared(layer, t, "DATA.TXT");
    platform::InjectDosFault(pc, {0x3D, 5, 99});
    pc.Reset(t);
    ADD_FAILURE() << "the open did not stop the program";
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(DiagnosticLines(), 5);
  EXPECT_EQ(Rows(6)[5].rfind("Runtime error 255 at ", 0), 0u) << Rows(6)[5];
  ExpectPauses(5);
}

TEST_F(LayerTest, OpenInAMissingDirectoryStopsAfterOneLine) {
  int code = Run([&](Pc& pc, DosLayer& layer) {
    TextFile t;
    AssignShared(layer, t, "C:\\NOPE\\PCBOARD.DAT");
    pc.Reset(t);
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(Rows(1)[0], " DOS error [DIR NOT FOUND] on file [C:\\NOPE\\PCBOARD.DAT] during [OPEN]");
  EXPECT_EQ(Rows(2)[1].rfind("Runtime error 255 at ", 0), 0u) << Rows(2)[1];
  ExpectPauses(1);
}

// A read refused once is retried; the diagnostic line written in the middle
// of the read leaves the file's buffer alone, so no text is lost.
TEST_F(LayerTest, ReadRetriedInTheMiddleOfTheTextLosesNothing) {
  const std::string text = NumberedLines(12);
  WriteHostFile("DATA.TXT", text);
  std::vector<std::string> lines;
  Run([&](Pc& pc, DosLayer& layer) {
    TextFile t;
    AssignShared(layer, t, "DATA.TXT");
    pc.Reset(t);
    String first;
    pc.Read(t, first);
    pc.ReadLn(t);
    lines.push_back(first.str());
    platform::InjectDosFault(pc, {0x3F, 5, 1});
    for (auto& l : ReadLines(pc, t)) lines.push_back(l);
    pc.Close(t);
  });
  ASSERT_EQ(lines.size(), 12u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(lines[i], "line " + std::to_string(i + 1) + " of the file");
  EXPECT_EQ(DiagnosticLines(), 1);
  EXPECT_EQ(Rows(1)[0], " DOS error [ACCESS DENIED] on file [DATA.TXT] during [READ]");
}

TEST_F(LayerTest, ReadThatFailsFailsTheTextOperation) {
  WriteHostFile("DATA.TXT", NumberedLines(12));
  std::uint16_t result = 0;
  std::uint16_t buf_end = 0xFFFF, buf_pos = 0xFFFF;
  Run([&](Pc& pc, DosLayer& layer) {
    TextFile t;
    AssignShared(layer, t, "DATA.TXT");
    pc.Reset(t);
    pc.SetIoChecking(false);
    platform::InjectDosFault(pc, {0x3F, 6, 1});
    String line;
    pc.Read(t, line);
    result = pc.IOResult();
    buf_end = t.buf_end;
    buf_pos = t.buf_pos;
    pc.Close(t);
  });
  EXPECT_EQ(result, 65535);
  EXPECT_LE(buf_end, 128);
  EXPECT_LE(buf_pos, buf_end);
  EXPECT_EQ(Rows(2), (std::vector<std::string>{" DOS error [6] on file [DATA.TXT] during [READ]", ""}));
}

TEST_F(LayerTest, CheckedReadThatFailsStopsTheProgram) {
  WriteHostFile("DATA.TXT", NumberedLines(3));
  int code = Run([&](Pc& pc, DosLayer& layer) {
    TextFile t;
    AssignShared(layer, t, "DATA.TXT");
    pc.Reset(t);
    platform::InjectDosFault(pc, {0x3F, 5, 99});
    String line;
    pc.Read(t, line);
    ADD_FAILURE() << "the read did not stop the program";
  });
  EXPECT_EQ(code, 255);
  EXPECT_EQ(DiagnosticLines(), 5);
}

// ---- Writing and appending -------------------------------------------------

TEST_F(LayerTest, TenCharactersGoOutInOneWriteAtClose) {
  std::size_t writes_before_close = 99;
  Run([&](Pc& pc, DosLayer& layer) {
    TextFile t;
    AssignShared(layer, t, "NEW.TXT");
    pc.Rewrite(t);
    pc.Write(t, "0123456789");
    writes_before_close = Calls(0x40).size();
    pc.Close(t);
  });
  EXPECT_EQ(writes_before_close, 0u);
  ASSERT_EQ(Calls(0x40).size(), 1u);
  EXPECT_EQ(Calls(0x40)[0].cx, 10);
  EXPECT_EQ(ReadHostFile("NEW.TXT"), "0123456789");
}

struct WriteCase {
  std::size_t length;
  std::vector<std::uint16_t> writes;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.length << " characters"; }

class WriteSizesTest : public LayerTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteSizesTest, BuffersOf128ThenTheRestAtClose) {
  const auto& c = GetParam();
  std::string text;
  for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
  Run([&](Pc& pc, DosLayer& layer) {
    TextFile t;
    AssignShared(layer, t, "NEW.TXT");
    pc.Rewrite(t);
    pc.Write(t, text);
    pc.Close(t);
  });
  std::vector<std::uint16_t> writes;
  for (const auto& w : Calls(0x40)) writes.push_back(w.cx);
  EXPECT_EQ(writes, c.writes) << c.length << " characters";
  EXPECT_EQ(ReadHostFile("NEW.TXT"), text);
}

INSTANTIATE_TEST_SUITE_P(Lengths, WriteSizesTest,
                         ::testing::Values(WriteCase{0, {0}}, WriteCase{127, {127}}, WriteCase{128, {128, 0}},
                                           WriteCase{130, {128, 2}}, WriteCase{300, {128, 128, 44}}),
                         testing_support::NameOfRow());

struct AppendFileCase {
  std::string name;
  std::optional<std::string> before;  // nullopt: no file
  std::string appended;
  std::string after;
};
void PrintTo(const AppendFileCase& c, std::ostream* os) { *os << c.name; }

class SharedAppendTest : public LayerTest, public ::testing::WithParamInterface<AppendFileCase> {};

TEST_P(SharedAppendTest, AppendsAtTheAppendPoint) {
  const auto& c = GetParam();
  if (c.before) WriteHostFile("LOG.TXT", *c.before);
  Run([&](Pc& pc, DosLayer& layer) {
    TextFile t;
    AssignShared(layer, t, "LOG.TXT");
    pc.Append(t);
    EXPECT_EQ(t.mode, platform::FileMode::Output);
    if (!c.appended.empty()) pc.Write(t, c.appended);
    pc.Close(t);
  });
  EXPECT_EQ(ReadHostFile("LOG.TXT"), c.after);
  EXPECT_EQ(DiagnosticLines(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SharedAppendTest,
    ::testing::Values(AppendFileCase{"MissingFileIsCreated", std::nullopt, "AB", "AB"},
                      AppendFileCase{"EmptyFileStartsAtZero", "", "AB", "AB"},
                      AppendFileCase{"AfterTheText", "hello\r\n", "AB", "hello\r\nAB"},
                      AppendFileCase{"OverTheCtrlZ", "hello\x1A", "AB", "helloAB"},
                      AppendFileCase{"NothingWrittenEndsAtTheCtrlZ", "hello\x1Atail", "", "hello"},
                      AppendFileCase{"CtrlZInAnEarlierBlockStays",
                                     std::string(100, 'a') + "\x1A" + std::string(99, 'b'), "",
                                     std::string(100, 'a') + "\x1A" + std::string(99, 'b')}),
    [](const auto& p) { return p.param.name; });

TEST_F(LayerTest, AppendRefusedFailsAfterItsRetries) {
  WriteHostFile("LOG.TXT", "x");
  std::uint16_t result = 0;
  Run([&](Pc& pc, DosLayer& layer) {
    TextFile t;
    AssignShared(layer, t, "LOG.TXT");
    platform::InjectDosFault(pc, {0x3D, 5, 99});
    pc.SetIoChecking(false);
    pc.Append(t);
    result = pc.IOResult();
  });
  EXPECT_EQ(result, 65535);
  EXPECT_EQ(DiagnosticLines(), 5);
  EXPECT_EQ(ReadHostFile("LOG.TXT"), "x");
}

}  // namespace
}  // namespace fileshare_test
