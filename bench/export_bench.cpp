// The export of a board of 32767 records (755 MB of RECORDS.DAT, a user file
// of 32767 callers) against reading RECORDS.DAT with cat: the varnek binary
// as a SysOp runs it (`varnek export > /dev/null`, CSV and JSON Lines) and
// the export in this process, each iteration timing all of them one after
// the other so that they see the same machine, with their ratio to cat. The
// file is read from the page cache, as cat reads it.
//
// Run: build/bench/export_bench (the board is written once, in a temporary
// directory, before the first benchmark).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "demo_board.h"
#include "export/export.h"
#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRecords = 32767;

struct Board {
  Board() {
    std::string pattern = (fs::temp_directory_path() / "varnek-export-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    demo::MakeBigBoard(dir, kRecords);
  }
  ~Board() { fs::remove_all(dir); }
  fs::path dir;
};

Board& TheBoard() {
  static Board board;
  return board;
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

bool Shell(benchmark::State& state, const std::string& command) {
  if (std::system(command.c_str()) == 0) return true;
  state.SkipWithError(("failed: " + command).c_str());
  return false;
}

// The export in this process, its output thrown away.
void ExportHere(benchmark::State& state, const Board& board, std::string_view format) {
  const int null = ::open("/dev/null", O_WRONLY);
  platform::ScriptedHost host;
  platform::RunOptions options = bench::In(board.dir);
  options.standard_handles = std::array<int, 3>{-1, null, null};
  const std::vector<std::string_view> args = {"--format", format};
  if (varnek::RunExportCommand(host, options, args) != 0) state.SkipWithError("the export failed");
  ::close(null);
}

std::string ExportCommand(const Board& board, const std::string& format) {
  return "cd " + Quoted(board.dir) + " && " + Quoted(VARNEK_BINARY) + " export --format " + format + " > /dev/null";
}

void BM_ExportAgainstCat(benchmark::State& state) {
  const Board& board = TheBoard();
  using Clock = std::chrono::steady_clock;
  const std::string cat = "cat " + Quoted(board.dir / demo::kRecordsDatFile) + " > /dev/null";
  const std::string csv = ExportCommand(board, "csv");
  const std::string json = ExportCommand(board, "json");
  double cat_s = 0, csv_s = 0, json_s = 0, here_s = 0;
  Shell(state, cat);  // into the page cache
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!Shell(state, cat)) break;
    auto t1 = Clock::now();
    if (!Shell(state, csv)) break;
    auto t2 = Clock::now();
    if (!Shell(state, json)) break;
    auto t3 = Clock::now();
    ExportHere(state, board, "csv");
    auto t4 = Clock::now();
    cat_s += std::chrono::duration<double>(t1 - t0).count();
    csv_s += std::chrono::duration<double>(t2 - t1).count();
    json_s += std::chrono::duration<double>(t3 - t2).count();
    here_s += std::chrono::duration<double>(t4 - t3).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cat_ms"] = cat_s / n * 1000;
  state.counters["csv_ms"] = csv_s / n * 1000;
  state.counters["json_ms"] = json_s / n * 1000;
  state.counters["in_process_csv_ms"] = here_s / n * 1000;
  state.counters["csv_per_cat"] = csv_s / cat_s;
  state.counters["json_per_cat"] = json_s / cat_s;
}

void BM_ExportInProcess(benchmark::State& state) {
  const Board& board = TheBoard();
  const std::string_view format = state.range(0) ? "json" : "csv";
  for (auto _ : state) ExportHere(state, board, format);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecords * demo::kFormRecordSize));
}

}  // namespace

BENCHMARK(BM_ExportAgainstCat)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_ExportInProcess)->Unit(benchmark::kMillisecond)->Iterations(10)->ArgName("json")->Arg(0)->Arg(1);

BENCHMARK_MAIN();
