// The record store's parts on a RECORDS.DAT of 32767 records (755 MB), in
// this process: loading the name list alone, the parts of a deletion beside
// the tools' cp, sync and mv, and paging to the last page. What the SysOp
// waits for, the real program from its start to its exit, is
// bench/sysop_bench.cpp's.
//
// Run: build/bench/records_bench. The board is written once under
// build/bench-data (VARNEK_BENCH_DATA elsewhere) and kept for later runs.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "demo_board.h"
#include "platform/runtime/pc.h"
#include "platform/runtime/testing.h"
#include "platform/scripted/scripted_host.h"
#include "records/browser.h"
#include "records/form_record.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Evict;
using bench::In;
using bench::Quoted;
using bench::SecondsSince;

constexpr std::size_t kRecords = bench::kBigRecords;

struct Board {
  Board() {
    master = bench::RecordsBoard();
    work = bench::DataDirectory() / "records-work";
    fs::remove_all(work);
    fs::create_directories(work);
  }
  ~Board() { fs::remove_all(work); }
  fs::path Records() const { return master / "RECORDS.DAT"; }
  fs::path master, work;
};

Board& TheBoard() {
  static Board board;
  return board;
}

double TimedShell(benchmark::State& state, const std::string& command) {
  bool ok = false;
  const double s = bench::TimedShell(command, ok);
  if (!ok) state.SkipWithError(("failed: " + command).c_str());
  return s;
}

// One load of the list from `dir`, in seconds.
double TimedLoad(benchmark::State& state, const fs::path& dir) {
  platform::ScriptedHost host;
  platform::Pc pc(host, In(dir));
  varnek::NameList list;
  double seconds = 0;
  pc.Run([&](platform::Pc& p) {
    const auto start = Clock::now();
    varnek::LoadNameList(p, list);
    seconds = SecondsSince(start);
  });
  if (list.Count != static_cast<std::int32_t>(kRecords)) state.SkipWithError("not every record loaded");
  varnek::FreeNameList(pc, list);
  return seconds;
}

// The name list's load alone, from the page cache or (state.range(0) 1)
// from the disk.
void BM_LoadNameList(benchmark::State& state) {
  const Board& board = TheBoard();
  const bool cold = state.range(0) != 0;
  if (!cold) bench::Warm(board.Records());
  double load_s = 0;
  for (auto _ : state) {
    if (cold) Evict(board.Records());
    load_s += TimedLoad(state, board.master);
  }
  state.counters["load_ms"] = load_s / static_cast<double>(state.iterations()) * 1000;
}

// A fresh RECORDS.DAT in the work directory, on the disk and in the page
// cache, as a board's file is when the SysOp deletes.
void PrepareWorkFile(const Board& board) { bench::CopySynced(board.Records(), board.work / "RECORDS.DAT"); }

// What each part of a deletion of record 1 costs, done with the platform's
// calls as the rewrite does them: the copy, the final flush, the
// replacement, and the release of the old file (off the program's thread).
// state.range(0): 0 copies as the platform chooses (through memory for a
// deletion, whose bytes shift within their pages), 1 as on a filesystem that
// refuses the in-kernel copy (a fault).
void BM_DeletionParts(benchmark::State& state) {
  const Board& board = TheBoard();
  const bool in_kernel = state.range(0) == 0;
  constexpr std::int32_t kRun = (1 << 20) / varnek::kFormRecordSize;
  double copy_s = 0, flush_s = 0, replace_s = 0, release_s = 0;
  for (auto _ : state) {
    PrepareWorkFile(board);
    Clock::time_point replaced;
    {
      platform::ScriptedHost host;
      platform::Pc pc(host, In(board.work));
      pc.Run([&](platform::Pc& p) {
        if (!in_kernel) platform::InjectDosFault(p, {platform::kInKernelCopy, 1, 1 << 30});
        platform::File source, copy;
        p.Assign(source, varnek::kRecordFile);
        p.Assign(copy, varnek::kRecordTempFile);
        p.Reset(source, varnek::kFormRecordSize);
        p.Rewrite(copy, varnek::kFormRecordSize);
        const platform::FileStamp stamp = p.Stamp(source);
        const auto t0 = Clock::now();
        p.Seek(source, 1);
        for (std::int32_t left = static_cast<std::int32_t>(kRecords) - 1; left > 0; left -= kRun)
          p.CopyRecords(source, copy, std::min(left, kRun));
        const auto t1 = Clock::now();
        p.Commit(copy);
        const auto t2 = Clock::now();
        p.ReplaceFile(copy, source, stamp);
        replaced = Clock::now();
        copy_s += std::chrono::duration<double>(t1 - t0).count();
        flush_s += std::chrono::duration<double>(t2 - t1).count();
        replace_s += std::chrono::duration<double>(replaced - t2).count();
      });
    }
    release_s += SecondsSince(replaced);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["copy_ms"] = copy_s / n * 1000;
  state.counters["flush_ms"] = flush_s / n * 1000;
  state.counters["replace_ms"] = replace_s / n * 1000;
  state.counters["release_ms"] = release_s / n * 1000;
}

// The disk work of a deletion done by the tools, for the parts above: cp,
// then sync, then mv over an old file of the same size, which frees it.
void BM_CpSyncAndReplaceParts(benchmark::State& state) {
  const Board& board = TheBoard();
  const fs::path old_file = board.work / "OLD.DAT";
  const fs::path copy = board.work / "COPY.DAT";
  bench::Warm(board.Records());
  double cp_s = 0, sync_s = 0, mv_s = 0;
  for (auto _ : state) {
    bench::CopySynced(board.Records(), old_file);
    cp_s += TimedShell(state, "cp " + Quoted(board.Records()) + " " + Quoted(copy));
    sync_s += TimedShell(state, "sync " + Quoted(copy));
    mv_s += TimedShell(state, "mv " + Quoted(copy) + " " + Quoted(old_file));
  }
  fs::remove(old_file);
  const double n = static_cast<double>(state.iterations());
  state.counters["cp_ms"] = cp_s / n * 1000;
  state.counters["sync_ms"] = sync_s / n * 1000;
  state.counters["mv_ms"] = mv_s / n * 1000;
}

// End on a list of 32767 records, then Esc.
void BM_PageToTheLastPage(benchmark::State& state) {
  const Board& board = TheBoard();
  for (auto _ : state) {
    state.PauseTiming();
    platform::ScriptedHost host({platform::keys::Extended(79), platform::keys::Esc()});
    platform::Pc pc(host, In(board.master));
    varnek::NameList list;
    varnek::BrowserState browser;
    pc.Run([&](platform::Pc& p) {
      varnek::LoadNameList(p, list);
      state.ResumeTiming();
      varnek::BrowseList(p, browser, list);
      state.PauseTiming();
    });
    if (browser.PageTop != 32761) state.SkipWithError("not on the last page");
    varnek::FreeNameList(pc, list);
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_LoadNameList)->Unit(benchmark::kMillisecond)->Iterations(10)->ArgName("cold")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_DeletionParts)->Unit(benchmark::kMillisecond)->Iterations(3)->ArgName("refused")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_CpSyncAndReplaceParts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PageToTheLastPage)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
