// What the benchmarks share.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "demo_board.h"
#include "platform/runtime/pc.h"

namespace bench {

namespace fs = std::filesystem;

// A run in dir with an empty environment.
inline platform::RunOptions In(const fs::path& dir) {
  platform::RunOptions options;
  options.directory = dir.string();
  options.environment = std::map<std::string, std::string>{};
  return options;
}

// Where the benchmarks keep their big files between runs: under the build
// directory (VARNEK_BENCH_DATA overrides it), on the disk the program's
// files would be on, never in a small /tmp.
inline fs::path DataDirectory() {
  if (const char* dir = std::getenv("VARNEK_BENCH_DATA"); dir != nullptr && *dir != '\0') return dir;
  return VARNEK_BENCH_DATA_DIR;
}

// The directory `name` under the data directory, made by `make` the first
// time and kept: a board of 755 MB is written once, not at every run.
inline fs::path KeptDirectory(const std::string& name, const std::function<void(const fs::path&)>& make) {
  const fs::path dir = DataDirectory() / name;
  const fs::path done = dir / ".complete";
  if (!fs::exists(done)) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::fprintf(stderr, "Writing %s once (kept for later runs)...\n", dir.c_str());
    make(dir);
    std::ofstream(done) << "complete\n";
  }
  return dir;
}

// The big boards: RECORDS.DAT of 32767 records (755 MB) with a user file of
// their callers; the view's board has a user file of 100,000 records
// (40 MB), the big board's callers first and then more, so that a lookup
// reads far into it.
inline constexpr std::size_t kBigRecords = 32767;
inline constexpr std::size_t kViewUsers = 100000;

inline fs::path RecordsBoard() {
  return KeptDirectory("records-board", [](const fs::path& d) { demo::MakeBigBoard(d, kBigRecords); });
}

inline fs::path ViewBoard() {
  return KeptDirectory("view-board", [](const fs::path& d) {
    demo::MakeBigBoard(d, kBigRecords);
    std::ofstream out(d / demo::kUserFile, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < kViewUsers; ++i) out << demo::UserRecordBytes(demo::BigCaller(i));
  });
}

// Puts what was written to the file on the disk, so that a benchmark does
// not pay for the writing-out of its own set-up.
inline void SyncFile(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Drops the file's pages from the page cache, so that the next read goes to
// the disk.
inline void Evict(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// Reads the whole file, so that it is in the page cache.
inline void Warm(const fs::path& path) {
  std::string command = "cat '" + path.string() + "' > /dev/null";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

// A copy of `from` at `to` (replacing it), on the disk before it returns.
inline void CopySynced(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  SyncFile(to);
}

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a shell command and the seconds it took; false in `ok` when it failed.
inline double TimedShell(const std::string& command, bool& ok) {
  const auto start = Clock::now();
  ok = std::system(command.c_str()) == 0;
  return SecondsSince(start);
}

inline std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace bench
