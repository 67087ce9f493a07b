// What the SysOp waits for, on the real program: varnek started from a shell
// in a board's directory on a terminal of 80x25 (a pseudo-terminal,
// TERM=xterm, bench/real_program.h), its keys typed, its screen read back.
// The board has 32767 records (RECORDS.DAT of 755 MB).
//
//   the load       start to exit (Esc on the complete list), less the same
//                  on a board of 1 record, against cat of RECORDS.DAT: from
//                  the page cache (goal <= 0.3 x cat) and from the disk
//   a deletion     from Alt-D on record 1 to the file replaced (as its
//                  owner: by a copy) or shortened (as another user of the
//                  board's group: in the file itself, run as root only) and
//                  the list back, against cp and sync of RECORDS.DAT
//                  (goal <= 1.0)
//   writing changes  from Esc in the record view (a new security level for
//                  record 1) to the change in both files and the list back,
//                  against cp and sync of RECORDS.DAT and the user file of
//                  100,000 records (goal <= 0.1)
//   peak memory    the largest resident set of a run that loads and deletes
//                  (goal < 16 MiB)
//
// Each figure is the median of interleaved rounds: in each round the
// baseline and the program run one after the other, so that both see the
// same machine, and the round's ratio is taken; the range of the rounds is
// printed beside it. A summary of every figure beside its goal ends the run.
//
// Run: build/bench/sysop_bench (the boards are written once under
// build/bench-data, VARNEK_BENCH_DATA elsewhere, and kept).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "demo_board.h"
#include "real_program.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::RealProgram;
using bench::TerminalScreen;

constexpr std::size_t kRecords = bench::kBigRecords;
constexpr int kPageLines = 20;       // the list's lines, rows 4 to 23
constexpr double kLongest = 120;     // seconds any one step may take before the round fails
constexpr const char* kEsc = "\x1b";
constexpr const char* kAltD = "\x1b" "d";

// ---- Figures and their goals --------------------------------------------------

struct Figure {
  std::string what;
  std::string unit;     // "x cat", "MiB", ...
  double median = 0, low = 0, high = 0;
  std::string goal;     // "<= 0.3", or empty for none
  bool met = true;
};

std::vector<Figure>& Figures() {
  static std::vector<Figure> figures;
  return figures;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The rounds' ratios as a figure, with the medians of the parts as counters.
void Report(benchmark::State& state, const std::string& what, const std::string& unit,
            const std::vector<double>& ratios, double most, const std::string& goal) {
  if (ratios.empty()) return;
  Figure f{what, unit, Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
           *std::max_element(ratios.begin(), ratios.end()), goal, true};
  if (most > 0) f.met = f.median <= most;
  state.counters["ratio"] = f.median;
  state.counters["ratio_low"] = f.low;
  state.counters["ratio_high"] = f.high;
  if (most > 0) state.counters["goal"] = most;
  Figures().push_back(f);
}

void PrintFigures() {
  if (Figures().empty()) return;
  std::printf("\nWhat the SysOp waits for, on the real program (median of interleaved rounds, range):\n");
  for (const Figure& f : Figures()) {
    std::printf("  %-28s %7.3f %-22s", f.what.c_str(), f.median, f.unit.c_str());
    if (f.low != f.high) std::printf(" (%.3f to %.3f)", f.low, f.high);
    else std::printf(" %16s", "");
    if (!f.goal.empty()) std::printf("   goal %s: %s", f.goal.c_str(), f.met ? "met" : "NOT MET");
    std::printf("\n");
  }
}

// ---- The boards ------------------------------------------------------------------

fs::path Binary() { return VARNEK_BINARY; }

fs::path OneRecordBoard() {
  return bench::KeptDirectory("one-record-board", [](const fs::path& d) { demo::MakeBigBoard(d, 1); });
}

// A copy of the records board to delete in, its RECORDS.DAT made afresh
// for each deletion (on the disk and in the page cache, as a board's file is
// when the SysOp deletes), with no trash and no leftover of an earlier run.
// For another user of the board's group the board's directories and files
// are the group's to write, as on a board where the SysOp is not the files'
// owner.
fs::path FreshDeletionBoard(bool other_user) {
  const fs::path master = bench::RecordsBoard();
  const fs::path work = bench::DataDirectory() / (other_user ? "sysop-deletion-group" : "sysop-deletion");
  if (!fs::exists(work / demo::kVarnekCnfFile)) {
    fs::remove_all(work);
    fs::create_directories(work);
    for (const fs::directory_entry& e : fs::directory_iterator(master)) {
      const std::string name = e.path().filename().string();
      if (name != demo::kRecordsDatFile && name != ".complete")
        fs::copy(e.path(), work / name, fs::copy_options::recursive);
    }
  }
  for (const char* left : {"VARNEK.DEL", "VARNEK.JNL", "$$TMP$$.VK", "COPY.DAT"}) fs::remove(work / left);
  bench::CopySynced(master / demo::kRecordsDatFile, work / demo::kRecordsDatFile);
  if (other_user) {
    // Every file of the board: the program opens its files to read and write.
    std::vector<fs::path> all = {work};
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(work)) all.push_back(e.path());
    for (const fs::path& p : all) {
      if (::chown(p.c_str(), 0, bench::kOtherUser) != 0) std::fprintf(stderr, "cannot give %s to the group\n", p.c_str());
      ::chmod(p.c_str(), fs::is_directory(p) ? 02775 : 0664);
    }
  }
  return work;
}

// ---- What the screen shows -------------------------------------------------------

std::string Numbered(std::size_t number, std::size_t index) {
  std::string n = std::to_string(number);
  return std::string(n.size() < 3 ? 3 - n.size() : 0, ' ') + n + ". " + demo::BigCaller(index).name;
}

int ListRow(std::size_t line) { return static_cast<int>(line) + 3; }

// The list's first page, whole: its last line shows the caller `index` as
// record `number`.
auto ListEndsWith(std::size_t number, std::size_t index) {
  return [number, index](const TerminalScreen& s) {
    const std::size_t line = (number - 1) % kPageLines + 1;
    return s.Shows(ListRow(line), 5, Numbered(number, index));
  };
}

auto WholeFirstPage(std::size_t records) {
  const std::size_t last = std::min<std::size_t>(records, kPageLines);
  return ListEndsWith(last, last - 1);
}

// The record view of the first caller, with its level.
auto RecordViewWithLevel(const std::string& level) {
  const std::string name = demo::BigCaller(0).name;
  return [name, level](const TerminalScreen& s) {
    return s.Shows(2, 9, name) && s.Shows(4, 10, level + " ") && s.Shows(23, 5, "F1-F3");
  };
}

// ---- The baselines -------------------------------------------------------------------

// The seconds `argv` takes, run directly (no shell), its output thrown away.
double TimedCommand(benchmark::State& state, const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  int status = 0;
  const bool ok = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0 &&
                  ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const double seconds = bench::SecondsSince(start);
  posix_spawn_file_actions_destroy(&actions);
  if (!ok) state.SkipWithError(("failed: " + argv[0]).c_str());
  return seconds;
}

double CatSeconds(benchmark::State& state, const fs::path& file) {
  return TimedCommand(state, {"cat", file.string()});
}

// cp of each file and sync of the copies, then the copies removed.
double CpSyncSeconds(benchmark::State& state, const std::vector<fs::path>& files, const fs::path& into) {
  std::vector<std::string> copies;
  double seconds = 0;
  for (const fs::path& f : files) {
    copies.push_back((into / ("COPY-" + f.filename().string())).string());
    seconds += TimedCommand(state, {"cp", f.string(), copies.back()});
  }
  std::vector<std::string> sync = {"sync"};
  sync.insert(sync.end(), copies.begin(), copies.end());
  seconds += TimedCommand(state, sync);
  for (const std::string& c : copies) fs::remove(c);
  return seconds;
}

// ---- The program's runs -----------------------------------------------------------

bool Fail(benchmark::State& state, RealProgram& p, const std::string& what) {
  state.SkipWithError((what + "; the screen:\n" + p.Screen().Text()).c_str());
  return false;
}

// Start to exit on `board` of `records` records, Esc once the list is whole.
bool TimedStartToExit(benchmark::State& state, const fs::path& board, std::size_t records, double& seconds) {
  RealProgram p(Binary(), board);
  if (!p.Started()) return Fail(state, p, "the program did not start");
  if (!p.WaitFor(WholeFirstPage(records), kLongest)) return Fail(state, p, "no list");
  p.Type(kEsc);
  if (!p.Wait(kLongest) || !p.EndedWell()) return Fail(state, p, "no orderly end after Esc");
  seconds = std::chrono::duration<double>(p.EndedAt() - p.StartedAt()).count();
  return true;
}

// state.range(0): 1 when RECORDS.DAT is read from the disk (by the program
// and by cat alike), 0 from the page cache.
void BM_LoadAgainstCat(benchmark::State& state) {
  const bool cold = state.range(0) != 0;
  const fs::path big = bench::RecordsBoard();
  const fs::path one = OneRecordBoard();
  const fs::path records = big / demo::kRecordsDatFile;
  std::vector<double> ratios, load_ms, cat_ms;
  // The page cache as cat leaves it: a file read from the disk in small
  // pieces (the cold rounds' loads) is kept in small pages, which cat then
  // reads about three times slower, and the ratio would flatter the load.
  if (!cold) {
    bench::Evict(records);
    bench::Warm(records);
  }
  for (auto _ : state) {
    if (cold) bench::Evict(records);
    const double cat = CatSeconds(state, records);
    double with_one = 0, with_all = 0;
    if (!TimedStartToExit(state, one, 1, with_one)) break;
    if (cold) bench::Evict(records);
    if (!TimedStartToExit(state, big, kRecords, with_all)) break;
    ratios.push_back((with_all - with_one) / cat);
    load_ms.push_back((with_all - with_one) * 1000);
    cat_ms.push_back(cat * 1000);
  }
  state.counters["load_ms"] = Median(load_ms);
  state.counters["cat_ms"] = Median(cat_ms);
  if (cold)
    Report(state, "load from the disk", "x cat (from the disk)", ratios, 0, "");
  else
    Report(state, "load from the page cache", "x cat", ratios, 0.3, "<= 0.3");
}

// Alt-D on record 1, timed to the list back with record 21 on its last
// line; then the file must be one record shorter. state.range(0): 0 as the
// file's owner, 1 as another user of its group (only where the benchmark
// runs as root, which can start the program as that user).
void BM_DeleteAgainstCpSync(benchmark::State& state) {
  const bool other_user = state.range(0) != 0;
  if (other_user && ::geteuid() != 0) {
    state.SkipWithError("a deletion as another user of the group needs root to start it");
    for (auto _ : state) {
    }
    return;
  }
  const fs::path master = bench::RecordsBoard() / demo::kRecordsDatFile;
  std::vector<double> ratios, delete_ms, cp_sync_ms;
  double peak_kib = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path board = FreshDeletionBoard(other_user);
    state.ResumeTiming();
    const double cp_sync = CpSyncSeconds(state, {master}, board);
    RealProgram p(Binary(), board, other_user);
    if (!p.WaitFor(WholeFirstPage(kRecords), kLongest)) {
      Fail(state, p, "no list");
      break;
    }
    const auto pressed = p.Type(kAltD);
    if (!p.WaitFor(ListEndsWith(kPageLines, kPageLines), kLongest)) {
      Fail(state, p, "no list after Alt-D");
      break;
    }
    const double seconds = bench::SecondsSince(pressed);
    if (fs::file_size(board / demo::kRecordsDatFile) != (kRecords - 1) * demo::kFormRecordSize) {
      Fail(state, p, "RECORDS.DAT is not one record shorter");
      break;
    }
    p.Type(kEsc);
    if (!p.Wait(kLongest) || !p.EndedWell()) {
      Fail(state, p, "no orderly end after Esc");
      break;
    }
    peak_kib = std::max(peak_kib, static_cast<double>(p.PeakKib()));
    ratios.push_back(seconds / cp_sync);
    delete_ms.push_back(seconds * 1000);
    cp_sync_ms.push_back(cp_sync * 1000);
  }
  state.counters["delete_ms"] = Median(delete_ms);
  state.counters["cp_sync_ms"] = Median(cp_sync_ms);
  state.counters["peak_kib"] = peak_kib;
  Report(state, other_user ? "deletion of record 1, in place" : "deletion of record 1, by a copy", "x cp+sync",
         ratios, 1.0, "<= 1.0");
  if (peak_kib > 0 && !other_user) {
    const double mib = peak_kib / 1024;
    Figures().push_back(Figure{"peak memory (load, deletion)", "MiB", mib, mib, mib, "< 16 MiB", mib < 16});
  }
}

// The first record's level, from the two files.
int LevelOnDisk(const fs::path& board, bool users) {
  std::ifstream in(board / (users ? demo::kUserFile : demo::kRecordsDatFile), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(users ? demo::kUserSecurityLevel.offset : demo::kFormLevelOffset));
  return in.get();
}

// Enter on record 1, S and a new level, then Esc, timed to the list back;
// then both files must hold the new level.
void BM_WriteChangesAgainstCpSync(benchmark::State& state) {
  const fs::path board = bench::ViewBoard();
  const std::vector<fs::path> files = {board / demo::kRecordsDatFile, board / demo::kUserFile};
  for (const fs::path& f : files) bench::Warm(f);
  std::vector<double> ratios, write_ms, cp_sync_ms;
  for (auto _ : state) {
    const double cp_sync = CpSyncSeconds(state, files, board);
    const int before = LevelOnDisk(board, false);
    const int level = before == 20 ? 30 : 20;
    RealProgram p(Binary(), board);
    if (!p.WaitFor(WholeFirstPage(kRecords), kLongest)) {
      Fail(state, p, "no list");
      break;
    }
    p.Type("\r");
    if (!p.WaitFor(RecordViewWithLevel(std::to_string(before)), kLongest)) {
      Fail(state, p, "no record view");
      break;
    }
    p.Type("S");
    ::usleep(20000);  // the level's field opens
    p.Type(std::to_string(level) + "\r");
    if (!p.WaitFor(RecordViewWithLevel(std::to_string(level)), kLongest)) {
      Fail(state, p, "the new level is not shown");
      break;
    }
    const auto pressed = p.Type(kEsc);
    if (!p.WaitFor(WholeFirstPage(kRecords), kLongest)) {
      Fail(state, p, "no list after Esc");
      break;
    }
    const double seconds = bench::SecondsSince(pressed);
    if (LevelOnDisk(board, false) != level || LevelOnDisk(board, true) != level) {
      Fail(state, p, "the new level is not in both files");
      break;
    }
    p.Type(kEsc);
    if (!p.Wait(kLongest) || !p.EndedWell()) {
      Fail(state, p, "no orderly end after Esc");
      break;
    }
    ratios.push_back(seconds / cp_sync);
    write_ms.push_back(seconds * 1000);
    cp_sync_ms.push_back(cp_sync * 1000);
  }
  state.counters["write_ms"] = Median(write_ms);
  state.counters["cp_sync_ms"] = Median(cp_sync_ms);
  Report(state, "writing changes", "x cp+sync of both", ratios, 0.1, "<= 0.1");
}

}  // namespace

BENCHMARK(BM_LoadAgainstCat)->Unit(benchmark::kMillisecond)->Iterations(11)->ArgName("cold")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_DeleteAgainstCpSync)->Unit(benchmark::kMillisecond)->Iterations(7)->ArgName("other_user")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_WriteChangesAgainstCpSync)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintFigures();
  benchmark::Shutdown();
  return 0;
}
