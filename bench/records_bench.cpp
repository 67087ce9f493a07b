// The record store on a RECORDS.DAT of 32767 records (755 MB): loading the
// name list against reading the file with cat, a deletion against copying
// the file with cp, and paging to the last page.
//
// Run: build/bench/records_bench (the board is written once, in a temporary
// directory, before the first benchmark).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench_support.h"
#include "demo_board.h"
#include "platform/pc.h"
#include "platform/scripted/scripted_host.h"
#include "records/browser.h"
#include "records/delete_record.h"
#include "records/form_record.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRecords = 32767;

struct Board {
  Board() {
    std::string pattern = (fs::temp_directory_path() / "varnek-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    master = dir / "master";
    work = dir / "work";
    demo::MakeBigBoard(master, kRecords);
    fs::create_directories(work);
  }
  ~Board() { fs::remove_all(dir); }
  fs::path Records() const { return master / "RECORDS.DAT"; }
  fs::path dir, master, work;
};

Board& TheBoard() {
  static Board board;
  return board;
}

using bench::In;

void FreeList(platform::Pc& pc, varnek::NameList& list) {
  while (list.Head != nullptr) {
    varnek::NameNode* next = list.Head->Next;
    pc.FreeMem(list.Head, sizeof(varnek::NameNode));
    list.Head = next;
  }
  list.Count = 0;
}

// Drops the file's pages from the page cache, so that the next read goes to
// the disk.
void Evict(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

void Shell(benchmark::State& state, const std::string& command) {
  if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

// state.range(0): 1 when the file is read from the disk, 0 from the cache.
void BM_CatRecordsDat(benchmark::State& state) {
  const Board& board = TheBoard();
  const std::string command = "cat '" + board.Records().string() + "' > /dev/null";
  for (auto _ : state) {
    if (state.range(0)) {
      state.PauseTiming();
      Evict(board.Records());
      state.ResumeTiming();
    }
    Shell(state, command);
  }
}

void BM_LoadNameList(benchmark::State& state) {
  const Board& board = TheBoard();
  for (auto _ : state) {
    if (state.range(0)) {
      state.PauseTiming();
      Evict(board.Records());
      state.ResumeTiming();
    }
    platform::ScriptedHost host;
    platform::Pc pc(host, In(board.master));
    varnek::NameList list;
    pc.Run([&](platform::Pc& p) { varnek::LoadNameList(p, list); });
    state.PauseTiming();
    if (list.Count != static_cast<std::int32_t>(kRecords)) state.SkipWithError("not every record loaded");
    FreeList(pc, list);
    state.ResumeTiming();
  }
}

void BM_CpRecordsDat(benchmark::State& state) {
  const Board& board = TheBoard();
  const std::string copy = (board.work / "COPY.DAT").string();
  const std::string command = "cp '" + board.Records().string() + "' '" + copy + "'";
  for (auto _ : state) {
    Shell(state, command);
    state.PauseTiming();
    fs::remove(copy);
    state.ResumeTiming();
  }
}

// cp and then the copy flushed to disk, as the deletion does before it
// replaces RECORDS.DAT.
void BM_CpAndSyncRecordsDat(benchmark::State& state) {
  const Board& board = TheBoard();
  const std::string copy = (board.work / "COPY.DAT").string();
  const std::string command = "cp '" + board.Records().string() + "' '" + copy + "' && sync '" + copy + "'";
  for (auto _ : state) {
    Shell(state, command);
    state.PauseTiming();
    fs::remove(copy);
    state.ResumeTiming();
  }
}

// The disk work of a deletion done by the tools: copy, flush the copy, and
// rename it over an old file of the same size, which frees the old file.
void BM_CpSyncAndReplace(benchmark::State& state) {
  const Board& board = TheBoard();
  const std::string old_file = (board.work / "OLD.DAT").string();
  const std::string copy = (board.work / "COPY.DAT").string();
  const std::string command = "cp '" + board.Records().string() + "' '" + copy + "' && sync '" + copy +
                              "' && mv '" + copy + "' '" + old_file + "'";
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(board.Records(), old_file, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    Shell(state, command);
  }
  fs::remove(old_file);
}

// Deletes record 16384 of 32767: the whole file is copied through
// $$TMP$$.VK, flushed, and put in RECORDS.DAT's place.
void BM_DeleteRecord(benchmark::State& state) {
  const Board& board = TheBoard();
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(board.Records(), board.work / "RECORDS.DAT", fs::copy_options::overwrite_existing);
    platform::ScriptedHost host;
    platform::Pc pc(host, In(board.work));
    varnek::NameList list;
    std::int16_t current = 16384;
    pc.Run([&](platform::Pc& p) {
      varnek::LoadNameList(p, list);
      state.ResumeTiming();
      varnek::DeleteRecord(p, current, list);
      state.PauseTiming();
    });
    if (list.Count != static_cast<std::int32_t>(kRecords - 1)) state.SkipWithError("the record was not deleted");
    FreeList(pc, list);
    state.ResumeTiming();
  }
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
    FreeList(pc, list);
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_CatRecordsDat)->Unit(benchmark::kMillisecond)->Iterations(10)->ArgName("cold")->Arg(0)->Arg(1);
BENCHMARK(BM_LoadNameList)->Unit(benchmark::kMillisecond)->Iterations(10)->ArgName("cold")->Arg(0)->Arg(1);
BENCHMARK(BM_CpRecordsDat)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CpAndSyncRecordsDat)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CpSyncAndReplace)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeleteRecord)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PageToTheLastPage)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
