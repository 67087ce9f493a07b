// DOS's standard handles led to the host's own streams, as a redirected DOS
// program has them: writes and reads in order through pipes and files, a
// full disk taken as fewer bytes, and the run-time error report on standard
// output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/batch/batch_host.h"
#include "support/program_run.h"

namespace {

using namespace testing_support;

// A pipe whose ends are closed at the end of the test.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fd), 0); }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void CloseWrite() {
    ::close(fd[1]);
    fd[1] = -1;
  }
  std::string ReadAll() {
    CloseWrite();
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
  int fd[2] = {-1, -1};
};

platform::RunOptions Redirected(const TempDir& dir, int in, int out, int err) {
  platform::RunOptions options;
  options.directory = dir.path();
  options.environment = std::map<std::string, std::string>{};
  options.standard_handles = std::array<int, 3>{in, out, err};
  return options;
}

// DOS function 40h on a handle: the carry flag and AX.
platform::Registers WriteHandle(platform::Pc& pc, std::uint16_t handle, std::string_view bytes) {
  platform::Registers r;
  r.set_ah(0x40);
  r.bx = handle;
  r.cx = static_cast<std::uint16_t>(bytes.size());
  pc.Intr(0x21, r, const_cast<char*>(bytes.data()));
  return r;
}

TEST(StandardHandles, WritesAndReadsGoThroughTheHostsStreamsInOrder) {
  TempDir dir;
  Pipe in, out, err;
  ASSERT_EQ(::write(in.fd[1], "typed", 5), 5);
  in.CloseWrite();
  platform::ScriptedHost host;
  platform::Pc pc(host, Redirected(dir, in.fd[0], out.fd[1], err.fd[1]));
  std::string read;
  int code = pc.Run([&](platform::Pc& p) {
    EXPECT_FALSE(WriteHandle(p, 1, "one ").carry());
    EXPECT_EQ(WriteHandle(p, 1, "two").ax, 3);
    EXPECT_FALSE(WriteHandle(p, 2, "warning").carry());
    char buf[16] = {};
    platform::Registers r;
    r.set_ah(0x3F);
    r.bx = 0;
    r.cx = sizeof buf;
    p.Intr(0x21, r, buf);
    EXPECT_FALSE(r.carry());
    read.assign(buf, r.ax);
    // A text file on standard output (the empty name) goes there too.
    platform::TextFile t;
    p.Assign(t, "");
    p.Rewrite(t);
    p.Write(t, " three");
    p.Close(t);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(read, "typed");
  EXPECT_EQ(out.ReadAll(), "one two three");
  EXPECT_EQ(err.ReadAll(), "warning");
  EXPECT_EQ(platform::ScreenRow(pc.View().cells, 1), "") << "nothing reaches the console";
}

TEST(StandardHandles, AFullDiskTakesFewerBytesWithoutAnError) {
  TempDir dir;
  int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  platform::ScriptedHost host;
  platform::Pc pc(host, Redirected(dir, -1, full, -1));
  pc.Run([&](platform::Pc& p) {
    platform::Registers r = WriteHandle(p, 1, "answers");
    EXPECT_FALSE(r.carry());
    EXPECT_EQ(r.ax, 0);
  });
  ::close(full);
}

TEST(StandardHandles, TheRunTimeErrorReportGoesToStandardOutputAndTheHandlesStayOpen) {
  TempDir dir;
  Pipe out;
  platform::ScriptedHost host;
  {
    platform::Pc pc(host, Redirected(dir, -1, out.fd[1], -1));
    int code = pc.Run([](platform::Pc& p) {
      platform::File f;
      p.Assign(f, "MISSING.DAT");
      p.Reset(f, 128);
    });
    EXPECT_EQ(code, 2);
  }
  EXPECT_NE(::fcntl(out.fd[1], F_GETFD), -1) << "the PC does not close the host's descriptors";
  EXPECT_TRUE(out.ReadAll().starts_with("Runtime error 002 at "));
}

// The batch host: no keys will come, so a key read ends the run as
// Ctrl-Break does, and what is on the screen then goes to standard error.
TEST(BatchHost, AKeyReadEndsTheRunAndTheScreenGoesToStandardErrorAsText) {
  TempDir dir;
  Pipe err;
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(err.fd[1], STDERR_FILENO);
  platform::BatchHost host;
  platform::RunOptions options = host.Options();
  options.directory = dir.path();
  int code = 0;
  {
    platform::Pc pc(host, options);
    code = pc.Run([](platform::Pc& p) {
      p.WriteLn("Se\x84or");  // code page 437
      p.ReadKey();
    });
  }
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  EXPECT_EQ(code, 255);
  EXPECT_EQ(err.ReadAll(), "Se\xC3\xA4or\n^C\n");
  EXPECT_EQ(options.standard_handles, (std::array<int, 3>{0, 1, 2}));
}

}  // namespace
