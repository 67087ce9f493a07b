// The terminal backend's per-frame work: building the frame from video
// memory and finding the changed runs, decoding typed bytes, and the bytes
// that one frame of the list's marker sends to a terminal.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console/keys.h"
#include "platform/terminal/render.h"
#include "platform/terminal/terminal_host.h"

namespace {

using platform::kColumns;
using platform::kRows;
using platform::kScreenBytes;

struct Memory {
  std::array<std::uint8_t, kScreenBytes> cells{};
  std::array<bool, 256> standard{};
  Memory() {
    for (int i = 0; i < kColumns * kRows; ++i) {
      cells[2 * i] = static_cast<std::uint8_t>('A' + i % 26);
      cells[2 * i + 1] = static_cast<std::uint8_t>(0x1F + i % 3);
    }
    standard.fill(true);
  }
  platform::ScreenView View() const {
    platform::ScreenView v;
    v.cells = cells.data();
    v.standard_glyph = &standard;
    return v;
  }
};

// One frame of the marker animation: a single cell changes.
void BM_FrameOneCellChanged(benchmark::State& state) {
  Memory m;
  platform::terminal::Frame sent, next;
  platform::terminal::BuildFrame(m.View(), sent);
  std::vector<platform::terminal::Run> runs;
  int frame = 0;
  for (auto _ : state) {
    m.cells[2 * (12 * kColumns + 3)] = static_cast<std::uint8_t>(167 + frame++ % 4);
    platform::terminal::BuildFrame(m.View(), next);
    platform::terminal::ChangedRuns(&sent, next, runs);
    sent = next;
    benchmark::DoNotOptimize(runs.data());
  }
}
BENCHMARK(BM_FrameOneCellChanged);

// A new screen: every cell changes.
void BM_FrameAllCellsChanged(benchmark::State& state) {
  Memory m;
  platform::terminal::Frame sent, next;
  std::vector<platform::terminal::Run> runs;
  std::uint8_t attr = 0;
  for (auto _ : state) {
    for (int i = 0; i < kColumns * kRows; ++i) m.cells[2 * i + 1] = attr;
    ++attr;
    platform::terminal::BuildFrame(m.View(), next);
    platform::terminal::ChangedRuns(&sent, next, runs);
    sent = next;
    benchmark::DoNotOptimize(runs.data());
  }
}
BENCHMARK(BM_FrameAllCellsChanged);

// Typed keys: letters, cursor keys, function keys, UTF-8.
void BM_DecodeKeys(benchmark::State& state) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += "ab\x1b[A\x1b[1;5H\x1bOP\xc3\xa9\r";
  std::vector<platform::DecodedKey> out;
  for (auto _ : state) {
    platform::KeyDecoder d;
    out.clear();
    for (char c : bytes) d.Feed(static_cast<std::uint8_t>(c), out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeKeys);

// Reads what the terminal sends until it has been quiet for `quiet_ms`.
std::string ReadUntilQuiet(int fd, int quiet_ms) {
  std::string out;
  for (;;) {
    struct pollfd p {fd, POLLIN, 0};
    if (::poll(&p, 1, quiet_ms) <= 0) return out;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

constexpr const char* kTerms[] = {"xterm-256color", "tmux-256color", "screen", "linux"};
constexpr int kMarkerFrames = 64;

// The real terminal host on a pseudo-terminal shows the list's screen, then
// 64 frames of the marker: its two cells (columns 3 and 47 of a list row,
// light red on black) change glyph, as the browser draws them. The bytes
// the terminal gets for those frames, per frame; the goal is <= 24.
// state.range(0) picks the terminal type.
void BM_MarkerFrameBytes(benchmark::State& state) {
  const char* term = kTerms[state.range(0)];
  double per_frame = 0;
  for (auto _ : state) {
    int master = -1;
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
      ::setenv("TERM", term, 1);
      Memory m;
      for (int i = 0; i < kColumns * kRows; ++i) m.cells[2 * i + 1] = 0x07;  // grey text, as the list's
      for (int i = 0; i < kColumns; ++i) m.cells[2 * i + 1] = 0x1F;          // a white-on-blue title row
      for (std::uint8_t code : {167, 168, 169, 170}) m.standard[code] = false;
      auto host = platform::TerminalHost::Open();
      platform::ScreenView view = m.View();
      view.cursor_visible = false;
      host->Present(view);
      platform::Keyboard keyboard;
      host->WaitForInput(keyboard);
      keyboard.Pop();
      constexpr std::uint8_t kGlyphs[8] = {167, 168, 169, 170, 170, 169, 168, 167};
      for (int frame = 0; frame < kMarkerFrames; ++frame) {
        for (int column : {2, 46}) {
          m.cells[2 * (12 * kColumns + column)] = kGlyphs[frame % 8];
          m.cells[2 * (12 * kColumns + column) + 1] = 0x0C;
        }
        host->Present(view);
      }
      host->WaitForInput(keyboard);
      host->Finish(view);
      ::_exit(0);
    }
    ReadUntilQuiet(master, 300);  // the first screen
    ssize_t ignored = ::write(master, "x", 1);
    // The first frame also paints the marker's colours; the others only
    // change glyphs.
    const std::string frames = ReadUntilQuiet(master, 300);
    ignored = ::write(master, "q", 1);
    (void)ignored;
    ReadUntilQuiet(master, 100);
    ::waitpid(pid, nullptr, 0);
    ::close(master);
    per_frame = static_cast<double>(frames.size()) / kMarkerFrames;
    if (std::getenv("VARNEK_SHOW_FRAMES")) std::fprintf(stderr, "%s\n", frames.substr(frames.size() / 2, 120).c_str());
  }
  state.counters["bytes_per_frame"] = per_frame;
  state.counters["goal_bytes"] = 24;
  state.SetLabel(term);
}
BENCHMARK(BM_MarkerFrameBytes)->DenseRange(0, 3)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
