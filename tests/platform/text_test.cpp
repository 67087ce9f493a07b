// Text files: reading and writing through the default driver, the driver
// contract a custom driver relies on, and number reading.
#include <gtest/gtest.h>

#include "support/program_run.h"

namespace {

using namespace testing_support;
using platform::Pc;
using platform::TextFile;

TEST(TextFiles, LinesStringsCharactersAndTheEnd) {
  TempDir dir;
  dir.Write("T.TXT", "first line\r\nsecond\r\n\x1a" "after the end");
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    TextFile t;
    pc.Assign(t, "t.txt");
    pc.Reset(t);
    platform::ShortString<5> five;
    pc.Read(t, five);  // the capacity cuts the string; the rest stays
    pc.Write(five.view());
    pc.Write('|');
    pc.Write(static_cast<char>(pc.ReadChar(t)));
    pc.ReadLn(t);
    platform::String s;
    pc.Read(t, s);
    pc.Write(s.view());
    pc.ReadLn(t);
    pc.Write(pc.Eof(t) ? "|eof|" : "|more|");
    pc.Write(static_cast<std::int32_t>(pc.ReadChar(t)));  // 26 at the end, nothing taken
    pc.Read(t, s);
    pc.Write(static_cast<std::int32_t>(s.size()), 2);
    pc.Close(t);
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.Row(1), "first| second|eof|26 0");
}

TEST(TextFiles, LongLinesCrossTheBufferAndAreCutAt255) {
  TempDir dir;
  dir.Write("L.TXT", std::string(300, 'a') + "\r\nnext\r\n");
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    TextFile t;
    pc.Assign(t, "L.TXT");
    pc.Reset(t);
    platform::String s;
    pc.Read(t, s);
    pc.ReadLn(t);
    pc.Write(static_cast<std::int32_t>(s.size()));
    pc.Read(t, s);
    pc.Write(s.view());
    pc.Close(t);
  });
  EXPECT_EQ(r.Row(1), "255next");
}

struct NumberCase {
  std::string text;
  std::int32_t value;
  std::uint16_t error;
  const char* rest;  // what the next string read gives
};

TEST(TextFiles, IntegersSkipBlanksAndLineEndsAndFailWith106) {
  const NumberCase cases[] = {
      {"42\r\nx", 42, 0, ""},       {"  \t\r\n\r\n 7 tail\r\n", 7, 0, " tail"}, {"-12", -12, 0, ""},
      {"$1F", 31, 0, ""},           {"", 0, 0, ""},                             {"\r\n\r\n", 0, 0, ""},
      {"12abc", 0, 106, ""},        {"abc", 0, 106, ""},                         {"99999999999", 0, 106, ""},
      {"3\x1a" "5", 3, 0, ""},
      // The edges of 32 bits, decimal and hexadecimal (a sign negates all 32 bits).
      {"2147483647", 2147483647, 0, ""},  {"-2147483648", INT32_MIN, 0, ""},    {"2147483648", 0, 106, ""},
      {"-2147483649", 0, 106, ""},        {"-$80000000", INT32_MIN, 0, ""},     {"$FFFFFFFF", -1, 0, ""},
      {"-$FFFFFFFF", 1, 0, ""},           {"$100000000", 0, 106, ""},
      // The reader keeps 64 characters: a longer token is no number, not its first 64.
      {std::string(63, '0') + "2 x", 2, 0, " x"},  {std::string(70, '0') + "2 x", 0, 106, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("N.TXT", c.text);
    std::int32_t value = -1;
    std::uint16_t error = 0;
    std::string rest;
    RunIn(dir, {}, [&](Pc& pc) {
      TextFile t;
      pc.Assign(t, "N.TXT");
      pc.Reset(t);
      error = Unchecked(pc, [&] { value = pc.ReadInteger(t); });
      platform::String s;
      pc.Read(t, s);
      rest = s.str();
      pc.Close(t);
    });
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    if (!c.error) {
      EXPECT_EQ(rest, c.rest) << c.text;
    }
  }
}

TEST(TextFiles, A106StopsTheProgramWhenChecked) {
  TempDir dir;
  dir.Write("N.TXT", "two\r\n");
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    TextFile t;
    pc.Assign(t, "N.TXT");
    pc.Reset(t);
    pc.ReadInteger(t);
  });
  EXPECT_EQ(r.exit_code, 106);
  EXPECT_EQ(r.Row(1).substr(0, 21), "Runtime error 106 at ");
}

TEST(TextFiles, WritingAppendingAndTheNamedDevices) {
  TempDir dir;
  dir.Write("APP.TXT", "old\r\n\x1a\x1a");
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    TextFile t;
    pc.Assign(t, "NEW.TXT");
    pc.Rewrite(t);
    pc.Write(t, "n=");
    pc.Write(t, 5, 3);
    pc.WriteLn(t);
    pc.Close(t);
    pc.Assign(t, "APP.TXT");
    pc.Append(t);  // starts at the Ctrl-Z
    pc.Write(t, "more");
    pc.Close(t);
    pc.Assign(t, "NUL");
    pc.Rewrite(t);
    pc.Write(t, "gone");
    pc.Close(t);
    pc.GotoXY(1, 3);
    pc.TextColor(12);
    pc.Assign(t, "CON");
    pc.Rewrite(t);
    pc.Write(t, "via\tcon");  // shows at once, keeps the cells' colours
    pc.Close(t);
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(dir.Read("NEW.TXT"), "n=  5\r\n");
  EXPECT_EQ(dir.Read("APP.TXT"), "old\r\nmore");
  EXPECT_FALSE(dir.Exists("NUL"));
  EXPECT_EQ(r.Row(3), "via     con");
  EXPECT_EQ(r.cells[(2 * 80) * 2 + 1], 0x07);
}

// A driver that logs each routine call, to hold the platform to the contract
// a custom driver is built against.
struct Log {
  std::string calls;
  std::string written;
  int reads = 0;
};

std::uint16_t LogInOut(TextFile& t) {
  auto& log = *static_cast<Log*>(t.user_data);
  if (t.mode == platform::FileMode::Input) {
    log.calls += "I";
    const char* chunk = log.reads++ == 0 ? "ab\r\ncd" : "";
    t.buf_end = static_cast<std::uint16_t>(std::strlen(chunk));
    std::memcpy(t.buf_ptr, chunk, t.buf_end);
    t.buf_pos = 0;
  } else {
    log.calls += "O" + std::to_string(t.buf_pos);
    log.written.append(reinterpret_cast<const char*>(t.buf_ptr), t.buf_pos);
    t.buf_pos = 0;
  }
  return 0;
}
std::uint16_t LogFlush(TextFile& t) {
  static_cast<Log*>(t.user_data)->calls += "F";
  return 0;
}
std::uint16_t LogClose(TextFile& t) {
  static_cast<Log*>(t.user_data)->calls += "C";
  return 0;
}
std::uint16_t LogOpen(TextFile& t) {
  auto& log = *static_cast<Log*>(t.user_data);
  log.calls += t.mode == platform::FileMode::Input ? "<r" : t.mode == platform::FileMode::Output ? "<w" : "<a";
  if (t.mode == platform::FileMode::InOut) t.mode = platform::FileMode::Output;
  t.in_out_func = LogInOut;
  t.flush_func = LogFlush;
  t.close_func = LogClose;
  return std::strcmp(t.name.data(), "FAIL") == 0 ? 2 : 0;
}

void Install(Pc& pc, TextFile& t, Log& log, const char* name) {
  pc.Assign(t, name);
  t.open_func = LogOpen;
  t.user_data = &log;
}

TEST(TextDriver, RoutinesAreCalledAsTheContractSays) {
  TempDir dir;
  Log log;
  RunIn(dir, {}, [&](Pc& pc) {
    TextFile t;
    Install(pc, t, log, "X");
    pc.Rewrite(t);
    pc.Write(t, std::string(130, 'z'));  // the transfer runs at 128 bytes
    pc.Close(t);                          // and once more at close
    log.calls += "|";
    pc.Reset(t);
    platform::String s;
    pc.Read(t, s);
    pc.ReadLn(t);
    pc.Read(t, s);
    pc.Write(s.view());
    pc.Close(t);
    log.calls += "|";
    pc.Append(t);
    pc.Close(t);
    log.calls += "|";
    Install(pc, t, log, "FAIL");
    std::uint16_t e = Unchecked(pc, [&] { pc.Reset(t); });
    log.calls += std::to_string(e) + (t.mode == platform::FileMode::Closed ? "closed" : "open");
  });
  EXPECT_EQ(log.calls, "<wO128FO2C|<rIFFIFC|<aO0C|<r2closed");
  EXPECT_EQ(log.written, std::string(130, 'z'));
}

TEST(TextDriver, NothingHappensWhileAResultIsPending) {
  TempDir dir;
  Log log;
  RunIn(dir, {}, [&](Pc& pc) {
    TextFile t;
    Install(pc, t, log, "X");
    pc.Rewrite(t);
    pc.SetIoChecking(false);
    pc.SetIoError(5);
    pc.Write(t, "ignored");
    pc.WriteLn(t);
    pc.Close(t);
    std::uint16_t e = pc.IOResult();
    pc.SetIoChecking(true);
    log.calls += "|" + std::to_string(e);
    pc.Close(t);
  });
  EXPECT_EQ(log.calls, "<w|5O0C");
}

TEST(TextFiles, OperationsOnFilesNotOpenGiveTheirCodes) {
  TempDir dir;
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    TextFile t;
    std::vector<std::uint16_t> codes;
    codes.push_back(Unchecked(pc, [&] { pc.Reset(t); }));
    pc.Assign(t, "NONE.TXT");
    codes.push_back(Unchecked(pc, [&] { pc.Reset(t); }));
    codes.push_back(Unchecked(pc, [&] { pc.ReadChar(t); }));
    codes.push_back(Unchecked(pc, [&] { pc.Write(t, "x"); }));
    codes.push_back(Unchecked(pc, [&] { pc.Close(t); }));
    for (auto c : codes) {
      pc.Write(static_cast<std::int32_t>(c));
      pc.Write(' ');
    }
  });
  EXPECT_EQ(r.Row(1), "102 2 104 105 103");
}

}  // namespace
