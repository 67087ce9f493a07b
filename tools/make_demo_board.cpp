// make-demo-board: writes a demo PCBoard board for trying the program out.
//
//   make-demo-board DIR [--no-cnf] [--force]
//   make-demo-board --big N DIR [--no-cnf] [--force]
//
// DIR is created when missing and must not hold a RECORDS.DAT unless --force is given.
// --no-cnf leaves VARNEK.CNF out, so that the program asks its first-run questions.
// --big N writes N generated callers (streamed, for benchmarks) in place of the demo set.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "demo_board.h"

namespace {

constexpr const char* kUsage =
    "usage: make-demo-board DIR [--no-cnf] [--force]\n"
    "       make-demo-board --big N DIR [--no-cnf] [--force]\n";

int Fail(const std::string& message) {
  std::cerr << "make-demo-board: " << message << "\n";
  return 1;
}

std::optional<std::size_t> ParseCount(std::string_view text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  if (value == 0) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::filesystem::path> dir;
  std::optional<std::size_t> big;
  bool write_cnf = true;
  bool force = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--no-cnf") {
      write_cnf = false;
    } else if (arg == "--force") {
      force = true;
    } else if (arg == "--big") {
      if (i + 1 >= argc) return Fail(std::string("--big needs a record count\n") + kUsage);
      big = ParseCount(argv[++i]);
      if (!big) return Fail(std::string("--big needs a positive record count, not \"") + argv[i] + "\"");
    } else if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (arg.starts_with("-")) {
      return Fail("unknown option " + std::string(arg) + "\n" + kUsage);
    } else if (dir) {
      return Fail(std::string("only one directory may be given\n") + kUsage);
    } else {
      dir = std::filesystem::path(arg);
    }
  }
  if (!dir) return Fail(std::string("no directory given\n") + kUsage);

  std::error_code error;
  if (std::filesystem::exists(*dir, error) && !std::filesystem::is_directory(*dir, error))
    return Fail(dir->string() + " exists and is not a directory");
  if (!force && std::filesystem::exists(*dir / demo::kRecordsDatFile, error))
    return Fail((*dir / demo::kRecordsDatFile).string() +
                " already exists (use --force to overwrite the board)");

  try {
    const demo::DemoBoard board =
        big ? demo::MakeBigBoard(*dir, *big, write_cnf) : demo::MakeDemoBoard(*dir, write_cnf);
    std::cout << "Demo board written to " << board.dir.string() << ": " << board.records
              << " records in RECORDS.DAT, " << board.users << " in the user file.\n";
    for (const auto& file : board.files) std::cout << "  " << file.string() << "\n";
    if (write_cnf)
      std::cout << "Run the program from " << board.dir.string() << ".\n";
    else
      std::cout << "No VARNEK.CNF: the program will ask for \"" << demo::kPcboardDatDosPath
                << "\" and \"" << demo::kFormConfigDosPath << "\".\n";
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  return 0;
}
