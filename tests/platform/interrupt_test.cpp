// The interrupt call: DOS functions on the handle table, fault injection, the
// video BIOS and the BIOS clock.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/runtime/testing.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;
using platform::Pc;
using platform::Registers;

Registers Call(Pc& pc, std::uint8_t number, std::uint16_t ax, void* address = nullptr, std::uint16_t bx = 0,
               std::uint16_t cx = 0, std::uint16_t dx = 0) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  pc.Intr(number, r, address);
  return r;
}

TEST(Dos, CreateWriteSeekReadCloseThroughTheInterruptCall) {
  TempDir dir;
  RunIn(dir, {}, [](Pc& pc) {
    char name[] = "Sub\\Data.txt";
    Registers c = Call(pc, 0x21, 0x3C00, name);
    EXPECT_TRUE(c.carry()) << "the directory is missing";
    EXPECT_EQ(c.ax, 3);
    char flat[] = "DATA.TXT";
    c = Call(pc, 0x21, 0x3C00, flat);
    ASSERT_FALSE(c.carry());
    std::uint16_t h = c.ax;
    char text[] = "hello world";
    Registers w = Call(pc, 0x21, 0x4000, text, h, 11);
    EXPECT_EQ(w.ax, 11);
    Registers s = Call(pc, 0x21, 0x4200, nullptr, h, 0, 5);  // to byte 5
    EXPECT_EQ(s.ax, 5);
    EXPECT_EQ(s.dx, 0);
    Call(pc, 0x21, 0x4000, text, h, 0);  // a write of 0 bytes ends the file here
    Registers e = Call(pc, 0x21, 0x4202, nullptr, h, 0, 0);
    EXPECT_EQ(e.ax, 5);
    Call(pc, 0x21, 0x4200, nullptr, h, 0, 0);
    char buf[16] = {};
    Registers rd = Call(pc, 0x21, 0x3F00, buf, h, 16);
    EXPECT_EQ(rd.ax, 5);
    EXPECT_STREQ(buf, "hello");
    EXPECT_FALSE(Call(pc, 0x21, 0x3E00, nullptr, h).carry());
    Registers bad = Call(pc, 0x21, 0x3E00, nullptr, h);
    EXPECT_TRUE(bad.carry());
    EXPECT_EQ(bad.ax, 6);
    char missing[] = "NONE.TXT";
    Registers o = Call(pc, 0x21, 0x3D40, missing);
    EXPECT_EQ(o.ax, 2);
    Registers v = Call(pc, 0x21, 0x3000);
    EXPECT_EQ(v.al(), 5);
    Registers f = Call(pc, 0x21, 0x4E00, flat, 0, 63);
    EXPECT_FALSE(f.carry());
  });
}

TEST(Dos, InjectedFaultsFailTheNextCallsOfOneFunction) {
  TempDir dir;
  dir.Write("A.TXT", "abc");
  RunIn(dir, {.before = [](Pc& pc) { platform::InjectDosFault(pc, {0x3F, 5, 2}); }}, [](Pc& pc) {
    char name[] = "A.TXT";
    Registers o = Call(pc, 0x21, 0x3D40, name);
    ASSERT_FALSE(o.carry());
    char buf[8];
    for (int i = 0; i < 2; ++i) {
      Registers r = Call(pc, 0x21, 0x3F00, buf, o.ax, 8);
      EXPECT_TRUE(r.carry());
      EXPECT_EQ(r.ax, 5);
    }
    Registers ok = Call(pc, 0x21, 0x3F00, buf, o.ax, 8);
    EXPECT_FALSE(ok.carry());
    EXPECT_EQ(ok.ax, 3);
  });
}

TEST(VideoBios, ModeSetClearsTheFontLoadsAndTheCursorShapeIsKept) {
  TempDir dir;
  RunResult r = RunIn(dir, {}, [](Pc& pc) {
    pc.TextBackground(1);
    pc.ClrScr();
    pc.GotoXY(10, 10);
    std::array<std::uint8_t, platform::kFontBytes> font = platform::RomFont8x16();
    std::memset(font.data() + 167 * 16, 0x18, 16);
    Call(pc, 0x10, 0x0500);
    Call(pc, 0x10, 0x0003);
    EXPECT_EQ(pc.WhereX(), 1);
    EXPECT_EQ(pc.CursorShape(), 0x0607);
    EXPECT_EQ(pc.TextAttr() & 0x70, 0x10) << "the console's colours are its own";
    Registers load;
    load.ax = 0x1110;
    load.bx = 0x1000;
    load.cx = 0x0100;
    load.dx = 0;
    pc.Intr(0x10, load, font.data());
    EXPECT_EQ(pc.LoadedFont(), font);
    EXPECT_FALSE((*pc.View().standard_glyph)[167]);
    EXPECT_TRUE((*pc.View().standard_glyph)[166]);
    Call(pc, 0x10, 0x0100, nullptr, 0, 0x1900);
    EXPECT_FALSE(pc.View().cursor_visible);
    Call(pc, 0x10, 0x0100, nullptr, 0, 0x0706);
    EXPECT_TRUE(pc.View().cursor_visible);
    Call(pc, 0x10, 0x0003);  // a mode set loads the ROM font again
    EXPECT_TRUE((*pc.View().standard_glyph)[167]);
  });
  EXPECT_EQ(r.cells[1], 0x07) << "mode 3 clears the screen in light grey on black";
}

TEST(BiosClock, TicksOf55MsSinceMidnight) {
  TempDir dir;
  RunIn(dir, {}, [](Pc& pc) {
    Registers a = Call(pc, 0x1A, 0x0000);
    std::uint32_t t0 = (static_cast<std::uint32_t>(a.cx) << 16) | a.dx;
    EXPECT_NEAR(t0 * (86400000.0 / 0x1800B0), 8.0 * 3600 * 1000, 55.0) << "the scripted day starts at 08:00";
    pc.Delay(1000);
    Registers b = Call(pc, 0x1A, 0x0000);
    std::uint32_t t1 = (static_cast<std::uint32_t>(b.cx) << 16) | b.dx;
    EXPECT_EQ(t1 - t0, 18u);
  });
}

}  // namespace
