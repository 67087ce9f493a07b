// The DOS file layer on the scripted console: retries, the diagnostic line
// and its pause, names, sharing, the append point and the clock.
#include "fileshare/dos_layer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "layer_fixture.h"
#include "platform/runtime/testing.h"
#include "support/case_names.h"

namespace fileshare_test {
namespace {

using fileshare::DosLayer;
using platform::Pc;

// ---- RETRY_COUNT -----------------------------------------------------------

struct RetryCase {
  std::optional<std::string> value;  // nullopt: not in the environment
  std::int16_t expected;
};
void PrintTo(const RetryCase& c, std::ostream* os) { *os << "RETRY_COUNT=" << c.value.value_or("(absent)"); }

// A value of RETRY_COUNT as a name, its signs and blanks said: " 7" is
// Blank7, "-$A" MinusHexA, "$a" Hexa.
std::string Spelled(std::string_view value) {
  if (value.empty()) return "Empty";
  std::string name;
  for (char c : value) {
    switch (c) {
      case ' ': name += "Blank"; break;
      case '\t': name += "Tab"; break;
      case '$': name += "Hex"; break;
      case '-': name += "Minus"; break;
      case '+': name += "Plus"; break;
      default: name += c;
    }
  }
  return name;
}

std::string RetryCountName(const ::testing::TestParamInfo<RetryCase>& info) {
  return info.param.value ? Spelled(*info.param.value) : "Absent";
}

class RetryCountTest : public LayerTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(RetryCountTest, ReadFromTheEnvironment) {
  std::int16_t count = 0;
  Run([&](Pc&, DosLayer& layer) { count = layer.RetryCount; }, GetParam().value);
  EXPECT_EQ(count, GetParam().expected) << "RETRY_COUNT=" << GetParam().value.value_or("(absent)");
}

INSTANTIATE_TEST_SUITE_P(
    Values, RetryCountTest,
    ::testing::Values(RetryCase{std::nullopt, 5}, RetryCase{"", 5}, RetryCase{"0", 5}, RetryCase{"abc", 5},
                      RetryCase{"7 ", 5}, RetryCase{" 7", 7}, RetryCase{"$A", 10}, RetryCase{"$a", 10},
                      RetryCase{"-3", -3}, RetryCase{"+7", 7}, RetryCase{"7x", 5}, RetryCase{"$", 5},
                      RetryCase{"-", 5}, RetryCase{"\t7", 5},
                      // the low 16 bits, as a signed number
                      RetryCase{"65536", 5}, RetryCase{"65537", 1}, RetryCase{"32768", -32768},
                      RetryCase{"$FFFFFFFF", -1}, RetryCase{"-$A", -10},
                      // beyond 32 bits: not a number
                      RetryCase{"2147483648", 5}, RetryCase{"4294967297", 5}, RetryCase{"$100000001", 5},
                      RetryCase{"-2147483647", 1}),
    RetryCountName);

// ---- Opening ---------------------------------------------------------------

TEST_F(LayerTest, OpenOfAMissingFileIsSilentAndImmediate) {
  std::int16_t handle = 0;
  std::uint16_t ax = 0, last = 0;
  Run([&](Pc&, DosLayer& layer) {
    handle = layer.DosOpen("NOFILE.TXT", 0);
    ax = layer.DosRegs.ax;
    last = layer.LastDosError;
  });
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(ax, 2);
  EXPECT_EQ(last, 0);  // no failure was reported
  EXPECT_EQ(DiagnosticLines(), 0);
  EXPECT_EQ(Calls(0x3D).size(), 1u);
  EXPECT_LT(Elapsed(), 50u);
}

TEST_F(LayerTest, OpenInAMissingDirectoryReportsOnceAndPausesOnce) {
  std::int16_t handle = 0;
  std::uint16_t ax = 0, last = 0;
  Run([&](Pc&, DosLayer& layer) {
    handle = layer.DosOpen("NODIR\\X.TXT", 0);
    ax = layer.DosRegs.ax;
    last = layer.LastDosError;
  });
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(ax, 65535);
  EXPECT_EQ(last, 3);
  EXPECT_EQ(Rows(2), (std::vector<std::string>{" DOS error [DIR NOT FOUND] on file [NODIR\\X.TXT] during [OPEN]", ""}));
  EXPECT_EQ(Calls(0x3D).size(), 1u);
  ExpectPauses(1);
}

struct OpenFaultCase {
  std::uint16_t error;
  int times;
  const char* retry_count;
  bool opens;
  int lines;  // also the number of pauses
  std::size_t calls;
  const char* text;  // between the first brackets of each line
};
void PrintTo(const OpenFaultCase& c, std::ostream* os) {
  *os << "error " << c.error << " on " << c.times << " opens";
  if (*c.retry_count) *os << " with retry count " << Spelled(c.retry_count);
}

class OpenFaultTest : public LayerTest, public ::testing::WithParamInterface<OpenFaultCase> {};

TEST_P(OpenFaultTest, RetriesAndReports) {
  const auto& c = GetParam();
  WriteHostFile("DATA.TXT", "hello");
  std::int16_t handle = 0;
  Run(
      [&](Pc& pc, DosLayer& layer) {
        if (c.times > 0) platform::InjectDosFault(pc, {0x3D, c.error, c.times});
        handle = layer.DosOpen("DATA.TXT", 0);
        if (handle != -1) layer.DosClose(handle);
      },
      c.retry_count);
  SCOPED_TRACE(testing::Message() << "error " << c.error << " x" << c.times << ", RETRY_COUNT=" << c.retry_count);
  EXPECT_EQ(handle != -1, c.opens);
  EXPECT_EQ(DiagnosticLines(), c.lines);
  EXPECT_EQ(Calls(0x3D).size(), c.calls);
  if (c.lines > 0) {
    EXPECT_EQ(Rows(1)[0], std::string(" DOS error [") + c.text + "] on file [DATA.TXT] during [OPEN]");
  }
  ExpectPauses(c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFaultTest,
    ::testing::Values(OpenFaultCase{5, 5, "", false, 5, 5, "ACCESS DENIED"},  // refused throughout: 5 attempts
                      OpenFaultCase{5, 2, "", true, 2, 3, "ACCESS DENIED"},   // the third attempt opens
                      OpenFaultCase{32, 1, "", true, 1, 2, "32"},             // sharing violation, retried
                      OpenFaultCase{3, 1, "", false, 1, 1, "DIR NOT FOUND"},  // no retry
                      OpenFaultCase{2, 1, "", false, 0, 1, ""},               // silent
                      OpenFaultCase{5, 9, "7", false, 7, 7, "ACCESS DENIED"},
                      OpenFaultCase{5, 1, "1", false, 1, 1, "ACCESS DENIED"},
                      OpenFaultCase{0, 0, "-1", false, 0, 0, ""},  // no attempt at all
                      OpenFaultCase{0, 0, "$10000", true, 0, 1, ""}),
    testing_support::NameOfRow());

TEST_F(LayerTest, OpenWithoutAttemptsLeavesTheRequestAlone) {
  WriteHostFile("DATA.TXT", "hello");
  std::uint16_t ax_before = 0, ax_after = 0;
  std::int16_t handle = 0;
  Run(
      [&](Pc&, DosLayer& layer) {
        layer.DosFileExists("DATA.TXT");
        ax_before = layer.DosRegs.ax;
        handle = layer.DosOpen("DATA.TXT", 0);
        ax_after = layer.DosRegs.ax;
      },
      "-5");
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(ax_after, ax_before);
  EXPECT_EQ(Calls(0x3D).size(), 0u);
}

struct SharingCase {
  std::uint8_t dos_major;
  std::uint8_t access;
  std::uint8_t al;
};
void PrintTo(const SharingCase& c, std::ostream* os) {
  *os << "DOS " << int(c.dos_major) << ", access " << int(c.access);
}

class SharingTest : public LayerTest, public ::testing::WithParamInterface<SharingCase> {};

TEST_P(SharingTest, DenyNoneFromDosThreeOn) {
  const auto& c = GetParam();
  WriteHostFile("DATA.TXT", "hello");
  Run(
      [&](Pc&, DosLayer& layer) {
        std::int16_t h = layer.DosOpen("DATA.TXT", c.access);
        EXPECT_NE(h, -1);
        layer.DosClose(h);
      },
      std::nullopt, c.dos_major);
  ASSERT_EQ(Calls(0x3D).size(), 1u);
  EXPECT_EQ(Calls(0x3D)[0].al, c.al) << "DOS " << int(c.dos_major) << ", access " << int(c.access);
}

INSTANTIATE_TEST_SUITE_P(Versions, SharingTest,
                         ::testing::Values(SharingCase{5, 0, 0x40}, SharingCase{5, 2, 0x42}, SharingCase{3, 0, 0x40},
                                           SharingCase{2, 0, 0x00}, SharingCase{2, 2, 0x02}),
                         testing_support::NameOfRow());

// ---- Names -----------------------------------------------------------------

TEST_F(LayerTest, BlankNamesFailWithoutADosCall) {
  std::int16_t open = 0, create = 0;
  std::uint16_t open_ax = 0, create_ax = 0;
  bool exists = true;
  Run([&](Pc&, DosLayer& layer) {
    open = layer.DosOpen("   ", 0);
    open_ax = layer.DosRegs.ax;
    create = layer.DosCreate(" \t ");
    create_ax = layer.DosRegs.ax;
    exists = layer.DosFileExists("    ");
  });
  EXPECT_EQ(open, -1);
  EXPECT_EQ(open_ax, 0x3D40);  // the function word just prepared
  EXPECT_EQ(create, -1);
  EXPECT_EQ(create_ax, 0x3C00);
  EXPECT_FALSE(exists);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(DiagnosticLines(), 0);
}

TEST_F(LayerTest, TrailingBlanksAndControlCodesAreDropped) {
  WriteHostFile("DATA.TXT", "hello");
  std::int16_t handle = -1;
  std::string name;
  Run([&](Pc&, DosLayer& layer) {
    handle = layer.DosOpen(std::string("DATA.TXT \t\x1A\r\n", 13), 0);
    name = std::string(layer.DosName());
    layer.DosClose(handle);
  });
  EXPECT_NE(handle, -1);
  EXPECT_EQ(name, "DATA.TXT");
}

TEST_F(LayerTest, OnlyTheFirst64CharactersOfANameAreUsed) {
  // 64 characters that name a file in a missing directory, and more after.
  const std::string first64 = "MISSING\\" + std::string(52, 'A') + ".TXT";
  ASSERT_EQ(first64.size(), 64u);
  std::string name;
  Run([&](Pc&, DosLayer& layer) {
    layer.DosOpen(first64 + "BCDEF", 0);
    name = std::string(layer.DosName());
  });
  EXPECT_EQ(name, first64);
  // The line is longer than a screen row and goes on in the next.
  EXPECT_EQ(Rows(1)[0] + Rows(2)[1], " DOS error [DIR NOT FOUND] on file [" + first64 + "] during [OPEN]");
}

TEST_F(LayerTest, NameOf64CharactersEndsWithItsNul) {
  const std::string name(70, 'N');
  std::array<char, 65> stored{};
  Run([&](Pc&, DosLayer& layer) {
    layer.SetDosName(name);
    stored = layer.CurrentDosName;
  });
  EXPECT_EQ(std::string(stored.data()), std::string(64, 'N'));
  EXPECT_EQ(stored[64], '\0');
}

// ---- Existence test --------------------------------------------------------

TEST_F(LayerTest, ExistenceCountsEveryKindOfEntry) {
  WriteHostFile("DATA.TXT", "x");
  MakeHostDir("SUB");
  bool file = false, directory = false, missing = true, empty = true;
  Run([&](Pc&, DosLayer& layer) {
    file = layer.DosFileExists("DATA.TXT");
    directory = layer.DosFileExists("SUB");
    missing = layer.DosFileExists("NONE.TXT");
    empty = layer.DosFileExists("");
  });
  EXPECT_TRUE(file);
  EXPECT_TRUE(directory);
  EXPECT_FALSE(missing);
  EXPECT_FALSE(empty);
  ASSERT_EQ(Calls(0x4E).size(), 3u);
  for (const auto& c : Calls(0x4E)) EXPECT_EQ(c.cx, 63);
  EXPECT_EQ(DiagnosticLines(), 0);
}

// ---- Create, read, write, seek, close --------------------------------------

TEST_F(LayerTest, CreateEmptiesAnExistingFile) {
  WriteHostFile("DATA.TXT", "old contents");
  Run([&](Pc&, DosLayer& layer) {
    std::int16_t h = layer.DosCreate("DATA.TXT");
    ASSERT_NE(h, -1);
    layer.DosWrite(h, "new", 3);
    layer.DosClose(h);
  });
  EXPECT_EQ(ReadHostFile("DATA.TXT"), "new");
  ASSERT_EQ(Calls(0x3C).size(), 1u);
  EXPECT_EQ(Calls(0x3C)[0].cx, 0);  // plain attributes
}

TEST_F(LayerTest, CreateReportsEveryErrorOnce) {
  std::int16_t h = 0;
  Run([&](Pc& pc, DosLayer& layer) {
    platform::InjectDosFault(pc, {0x3C, 2, 3});
    h = layer.DosCreate("NEW.TXT");
  });
  EXPECT_EQ(h, -1);
  EXPECT_EQ(Rows(2), (std::vector<std::string>{" DOS error [FILE NOT FOUND] on file [NEW.TXT] during [CREAT]", ""}));
  EXPECT_EQ(Calls(0x3C).size(), 1u);
  ExpectPauses(1);
}

struct ReadFaultCase {
  std::uint16_t error;
  int times;
  std::int32_t result;
  int lines;
  const char* text;
};
void PrintTo(const ReadFaultCase& c, std::ostream* os) { *os << "error " << c.error << " on " << c.times << " reads"; }

class ReadFaultTest : public LayerTest, public ::testing::WithParamInterface<ReadFaultCase> {};

TEST_P(ReadFaultTest, RetriesOnlyAccessDenied) {
  const auto& c = GetParam();
  WriteHostFile("DATA.TXT", "hello");
  std::int32_t n = 0;
  Run([&](Pc& pc, DosLayer& layer) {
    std::int16_t h = layer.DosOpen("DATA.TXT", 0);
    ASSERT_NE(h, -1);
    platform::InjectDosFault(pc, {0x3F, c.error, c.times});
    char buffer[16] = {};
    n = layer.DosRead(h, buffer, sizeof buffer);
    layer.DosClose(h);
  });
  SCOPED_TRACE(testing::Message() << "error " << c.error << " x" << c.times);
  EXPECT_EQ(n, c.result);
  EXPECT_EQ(DiagnosticLines(), c.lines);
  EXPECT_EQ(Rows(1)[0], std::string(" DOS error [") + c.text + "] on file [DATA.TXT] during [READ]");
  ExpectPauses(c.lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadFaultTest,
                         ::testing::Values(ReadFaultCase{5, 5, -1, 5, "ACCESS DENIED"},
                                           ReadFaultCase{5, 4, 5, 4, "ACCESS DENIED"},
                                           ReadFaultCase{6, 1, -1, 1, "6"},
                                           ReadFaultCase{32, 3, -1, 1, "32"}),
                         testing_support::NameOfRow());

TEST_F(LayerTest, ReadWithoutAttemptsFailsWithoutACall) {
  WriteHostFile("DATA.TXT", "hello");
  std::int32_t n = 0;
  Run([&](Pc&, DosLayer& layer) {
    std::int16_t h = layer.DosOpen("DATA.TXT", 0);
    ASSERT_NE(h, -1);
    layer.RetryCount = -1;
    char buffer[8];
    n = layer.DosRead(h, buffer, sizeof buffer);
    layer.DosClose(h);
  });
  EXPECT_EQ(n, -1);
  EXPECT_EQ(Calls(0x3F).size(), 0u);
  EXPECT_EQ(DiagnosticLines(), 0);
}

TEST_F(LayerTest, FailedWriteSeekAndCloseAreReportedAsTheyShouldBe) {
  WriteHostFile("DATA.TXT", "hello");
  std::int32_t position = 0;
  Run([&](Pc& pc, DosLayer& layer) {
    std::int16_t h = layer.DosOpen("DATA.TXT", 2);
    ASSERT_NE(h, -1);
    platform::InjectDosFault(pc, {0x40, 5, 1});
    layer.DosWrite(h, "abc", 3);
    platform::InjectDosFault(pc, {0x42, 6, 1});
    layer.DosSeek(h, 2, 0);
    position = layer.DosSeekPosition();
    layer.DosClose(h);
    layer.DosClose(h);  // a second close fails: no line
  });
  EXPECT_EQ(position, -1);
  EXPECT_EQ(Rows(3), (std::vector<std::string>{" DOS error [ACCESS DENIED] on file [DATA.TXT] during [WRITE]",
                                               " DOS error [6] on file [DATA.TXT] during [LSEEK]", ""}));
  ExpectPauses(2);
  EXPECT_EQ(ReadHostFile("DATA.TXT"), "hello");
}

TEST_F(LayerTest, SeekGivesTheNewPosition) {
  WriteHostFile("DATA.TXT", std::string(70000, 'x'));
  std::int32_t end = 0, middle = 0, back = 0;
  Run([&](Pc&, DosLayer& layer) {
    std::int16_t h = layer.DosOpen("DATA.TXT", 0);
    layer.DosSeek(h, 0, 2);
    end = layer.DosSeekPosition();
    layer.DosSeek(h, 65540, 0);
    middle = layer.DosSeekPosition();
    layer.DosSeek(h, -40, 1);
    back = layer.DosSeekPosition();
    layer.DosClose(h);
  });
  EXPECT_EQ(end, 70000);
  EXPECT_EQ(middle, 65540);
  EXPECT_EQ(back, 65500);
}

// ---- Append point ----------------------------------------------------------

struct AppendCase {
  std::string name;
  std::string contents;
  std::int32_t position;
};
void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

class AppendPointTest : public LayerTest, public ::testing::WithParamInterface<AppendCase> {};

std::string WithCtrlZ(std::size_t size, std::size_t at) {
  std::string s(size, 'a');
  s[at] = 26;
  return s;
}

TEST_P(AppendPointTest, FirstCtrlZOfTheLastBlock) {
  const auto& c = GetParam();
  WriteHostFile("DATA.TXT", c.contents);
  std::int32_t position = -2;
  Run([&](Pc&, DosLayer& layer) {
    std::int16_t h = layer.DosOpen("DATA.TXT", 2);
    ASSERT_NE(h, -1);
    layer.SeekAppendPoint(h);
    layer.DosSeek(h, 0, 1);
    position = layer.DosSeekPosition();
    layer.DosClose(h);
  });
  EXPECT_EQ(position, c.position);
  EXPECT_EQ(ReadHostFile("DATA.TXT"), c.contents);  // not shortened
  EXPECT_EQ(DiagnosticLines(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, AppendPointTest,
                         ::testing::Values(AppendCase{"Empty", "", 0},
                                           AppendCase{"NoCtrlZ256", std::string(256, 'a'), 256},
                                           AppendCase{"CtrlZAt260Of300", WithCtrlZ(300, 260), 260},
                                           AppendCase{"CtrlZOnlyInAnEarlierBlock", WithCtrlZ(300, 100), 300},
                                           AppendCase{"CtrlZFirstByte", WithCtrlZ(128, 0), 0},
                                           AppendCase{"CtrlZAloneInLastBlock", WithCtrlZ(129, 128), 128},
                                           AppendCase{"TwoCtrlZ", WithCtrlZ(10, 3) + std::string(1, 26), 3}),
                         [](const auto& p) { return p.param.name; });

TEST_F(LayerTest, AppendPointWhenTheBlockCannotBeReadIsTheEnd) {
  WriteHostFile("DATA.TXT", WithCtrlZ(200, 150));
  std::int32_t position = -2;
  Run([&](Pc& pc, DosLayer& layer) {
    std::int16_t h = layer.DosOpen("DATA.TXT", 2);
    platform::InjectDosFault(pc, {0x3F, 6, 1});
    layer.SeekAppendPoint(h);
    layer.DosSeek(h, 0, 1);
    position = layer.DosSeekPosition();
    layer.DosClose(h);
  });
  EXPECT_EQ(position, 200);  // nothing is overwritten
  EXPECT_EQ(DiagnosticLines(), 1);
}

// ---- The clock -------------------------------------------------------------

TEST_F(LayerTest, ClockIsTicksTimes55) {
  std::uint32_t ms = 0;
  Run([&](Pc&, DosLayer& layer) { ms = layer.ReadClockMs(); });
  EXPECT_EQ(ms % 55, 0u);
  // 08:00 is tick 524346 (18.2 ticks a second); times 55 that is a little
  // after 08:00.
  EXPECT_NEAR(static_cast<double>(ms), 524346.0 * 55, 60.0);
}

TEST_F(LayerTest, WaitLastsThreeSeconds) {
  Run([&](Pc&, DosLayer& layer) { layer.WaitTicksMs(3000); });
  ExpectPauses(1);
}

TEST_F(LayerTest, WaitEndsAtMidnight) {
  Run([&](Pc&, DosLayer& layer) { layer.WaitTicksMs(3000); }, std::nullopt, 5, 86400000u - 1000u);
  EXPECT_GE(Elapsed(), 900u);
  EXPECT_LT(Elapsed(), 1200u);
}

// The line is on the screen the host shows while the pause runs, not only
// after it.
TEST_F(LayerTest, DiagnosticLineIsShownDuringThePause) {
  // Each clock read is a wait that shows the screen: by the second read of
  // the pause the host shows the line.
  std::string shown_at_second_clock_read;
  int clock_reads = 0;
  Run([&](Pc& pc, DosLayer& layer) {
    platform::SetInterruptTrace(pc, [&](std::uint8_t number, const platform::Registers&) {
      if (number != 0x1A || ++clock_reads != 2) return;
      const auto& shown = host_->last_cells();
      shown_at_second_clock_read = shown.empty() ? "(nothing shown)" : platform::ScreenRow(shown.data(), 1);
    });
    layer.DosOpen("NODIR\\X.TXT", 0);
  });
  EXPECT_EQ(shown_at_second_clock_read, " DOS error [DIR NOT FOUND] on file [NODIR\\X.TXT] during [OPEN]");
}

TEST_F(LayerTest, DiagnosticLineGoesToTheCursorInTheCurrentColours) {
  Run([&](Pc& pc, DosLayer& layer) {
    pc.GotoXY(5, 10);
    pc.TextColor(14);
    pc.TextBackground(1);
    layer.DosOpen("NODIR\\X.TXT", 0);
  });
  const auto& cells = host_->last_cells();
  EXPECT_EQ(platform::ScreenRow(cells.data(), 10), "     DOS error [DIR NOT FOUND] on file [NODIR\\X.TXT] during [OPEN]");
  EXPECT_EQ(cells[(9 * 80 + 5) * 2 + 1], 0x1E);
}

}  // namespace
}  // namespace fileshare_test
