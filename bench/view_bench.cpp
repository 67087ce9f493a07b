// The record view's file work on a big board, in this process: the lookup
// in a user file of 100,000 records (40 MB) against reading it with cat, and
// writing changes with a 32767-record RECORDS.DAT (755 MB) and that user
// file beside copying both files with cp (with and without sync). What the
// SysOp waits for, from Esc in the real program's record view to the list
// back, is bench/sysop_bench.cpp's.
//
// Run: build/bench/view_bench (the board is written once under
// build/bench-data and kept).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench_support.h"
#include "demo_board.h"
#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"
#include "records/form_record.h"
#include "run/program.h"
#include "view/user_record.h"
#include "view/write_changes.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRecords = bench::kBigRecords;
constexpr std::size_t kUsers = bench::kViewUsers;

struct Board {
  Board() : dir(bench::ViewBoard()), last_user(demo::BigCaller(kUsers - 1)) {}
  fs::path Users() const { return dir / demo::kUserFile; }
  fs::path Records() const { return dir / demo::kRecordsDatFile; }
  fs::path dir;
  demo::Caller last_user;
};

Board& TheBoard() {
  static Board board;
  return board;
}

using bench::In;

varnek::FormRecord FormNamed(const demo::Caller& caller) {
  varnek::FormRecord form;
  const std::string bytes = demo::FormRecordBytes(caller);
  std::memcpy(static_cast<void*>(&form), bytes.data(), sizeof(form));
  return form;
}

void Shell(benchmark::State& state, const std::string& command) {
  if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

using bench::Quoted;

void BM_CatUserFile(benchmark::State& state) {
  const Board& board = TheBoard();
  const std::string command = "cat " + Quoted(board.Users()) + " > /dev/null";
  for (auto _ : state) Shell(state, command);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUsers * 400));
}

// The caller is the file's last record: the whole file is read.
void BM_FindUserRecordLast(benchmark::State& state) {
  const Board& board = TheBoard();
  const varnek::FormRecord form = FormNamed(board.last_user);
  for (auto _ : state) {
    platform::ScriptedHost host;
    platform::Pc pc(host, In(board.dir));
    bool found = false;
    pc.Run([&](platform::Pc& p) {
      varnek::Program program(p);
      program.config.UserFilePath.Assign(demo::kUserFileDosPath);
      varnek::UserRecord user;
      varnek::FindUserRecord(program.pc, program.config.UserFilePath.view(), form, user);
      found = varnek::SameName(user.Name, form.UserName);
    });
    if (!found) state.SkipWithError("the last caller was not found");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUsers * 400));
}

// The disk work of the tools: both files copied with cp.
void CopyBoth(benchmark::State& state, const Board& board, bool sync) {
  const fs::path a = board.dir / "COPY.DAT", b = board.dir / "COPY.USR";
  std::string command = "cp " + Quoted(board.Records()) + " " + Quoted(a) + " && cp " + Quoted(board.Users()) +
                        " " + Quoted(b);
  if (sync) command += " && sync " + Quoted(a) + " " + Quoted(b);
  Shell(state, command);
  fs::remove(a);
  fs::remove(b);
}

// One WriteChanges for the first record, a new level: the caller's records
// of both files are written where they lie. The seconds the SysOp waits.
double WriteChangesOnce(benchmark::State& state, const Board& board) {
  double seconds = 0;
  {
    platform::ScriptedHost host;
    platform::Pc pc(host, In(board.dir));
    pc.Run([&](platform::Pc& p) {
      varnek::Program program(p);
      program.config.UserFilePath.Assign(demo::kUserFileDosPath);
      varnek::RecordView view;
      varnek::ReadFormRecord(p, 1, view.form);
      view.user_records = varnek::FindUserRecords(program.pc, program.config.UserFilePath.view(), view.form, view.user);
      view.user_as_read = view.user;
      view.level_as_read = view.form.Level;
      view.form.Level = view.user.SecurityLevel = static_cast<std::uint8_t>(view.form.Level + 1);
      program.names.Head = new (p.GetMem(sizeof(varnek::NameNode))) varnek::NameNode{};
      program.names.Count = 1;
      program.selected_record = 1;
      const auto start = bench::Clock::now();
      varnek::WriteChanges(program, view);
      seconds = bench::SecondsSince(start);
    });
  }
  if (fs::file_size(board.Records()) != kRecords * demo::kFormRecordSize ||
      fs::file_size(board.Users()) != kUsers * 400)
    state.SkipWithError("a file changed its size");
  return seconds;
}

void BM_CpBoth(benchmark::State& state) {
  const Board& board = TheBoard();
  for (auto _ : state) CopyBoth(state, board, state.range(0) != 0);
}

void BM_WriteChanges(benchmark::State& state) {
  const Board& board = TheBoard();
  for (auto _ : state) WriteChangesOnce(state, board);
}

}  // namespace

BENCHMARK(BM_CatUserFile)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FindUserRecordLast)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CpBoth)->Unit(benchmark::kMillisecond)->Iterations(3)->ArgName("sync")->Arg(0)->Arg(1);
BENCHMARK(BM_WriteChanges)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
