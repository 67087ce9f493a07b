// Small fixtures for the record store's tests: a temporary directory,
// RECORDS.DAT files made of recognisable records, and a run of a piece of the
// program on the scripted console.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"
#include "records/form_record.h"
#include "support/program_run.h"

namespace varnek::testing {

class TempDir {
 public:
  TempDir() : path_(testing_support::MakeTempDirectory("varnek-records")) {}
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The name of record n: "CALLER n" padded with blanks to 25 characters.
inline std::string RecordName(int n) {
  std::string name = "CALLER " + std::to_string(n);
  name.resize(kUserNameLength, ' ');
  return name;
}

// A whole record whose every byte says which record it is: the name, level
// n % 256, and answers filled with a pattern of n.
inline std::string RecordBytes(int n, const std::string& name) {
  std::string bytes(kFormRecordSize, '\0');
  std::string padded = name;
  padded.resize(kUserNameLength, ' ');
  bytes.replace(0, kUserNameLength, padded);
  bytes[25] = static_cast<char>(n % 256);
  for (int f = 0; f < kFormsPerRecord; ++f) {
    const std::size_t at = 26 + static_cast<std::size_t>(f) * 7680;
    const std::string answer = "answer of " + std::to_string(n);
    bytes[at] = static_cast<char>(answer.size());
    bytes.replace(at + 1, answer.size(), answer);
  }
  bytes[kFormRecordSize - 1] = static_cast<char>(n * 7);
  return bytes;
}
inline std::string RecordBytes(int n) { return RecordBytes(n, RecordName(n)); }

// RECORDS.DAT of the records with the given numbers, then `tail` extra bytes.
inline void WriteRecords(const TempDir& dir, const std::vector<int>& numbers, std::size_t tail = 0) {
  std::ofstream out(dir / "RECORDS.DAT", std::ios::binary | std::ios::trunc);
  for (int n : numbers) out << RecordBytes(n);
  out << std::string(tail, 'x');
}
inline void WriteRecords(const TempDir& dir, int count, std::size_t tail = 0) {
  std::vector<int> numbers;
  for (int n = 1; n <= count; ++n) numbers.push_back(n);
  WriteRecords(dir, numbers, tail);
}

// A sparse RECORDS.DAT of `count` records of which only the heads are
// written (the names and levels MakeList gives its nodes): enough for the
// browser to find the records it shows, at no cost for big lists.
inline void WriteRecordHeads(const TempDir& dir, int count) {
  std::ofstream out(dir / "RECORDS.DAT", std::ios::binary | std::ios::trunc);
  for (int n = 1; n <= count; ++n) {
    out.seekp(static_cast<std::streamoff>(n - 1) * kFormRecordSize);
    out << RecordBytes(n).substr(0, kRecordHeadSize);
  }
  out.close();
  std::filesystem::resize_file(dir / "RECORDS.DAT", static_cast<std::uintmax_t>(count) * kFormRecordSize);
}

inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The record numbers a RECORDS.DAT holds, each checked byte for byte.
inline std::vector<int> RecordsInFile(const std::filesystem::path& path) {
  const std::string bytes = FileBytes(path);
  std::vector<int> numbers;
  EXPECT_EQ(bytes.size() % kFormRecordSize, 0u);
  for (std::size_t at = 0; at + kFormRecordSize <= bytes.size(); at += kFormRecordSize) {
    const std::string record = bytes.substr(at, kFormRecordSize);
    const int n = std::stoi(record.substr(7, kUserNameLength - 7));
    EXPECT_EQ(record, RecordBytes(n)) << "record at byte " << at;
    numbers.push_back(n);
  }
  return numbers;
}

// The names in a list, in list order, with the count of nodes.
inline std::vector<std::string> ListNames(const NameList& list) {
  std::vector<std::string> names;
  for (const NameNode* node = list.Head; node != nullptr; node = node->Next)
    names.emplace_back(node->UserName, kUserNameLength);
  return names;
}

inline std::vector<std::string> Names(const std::vector<int>& numbers) {
  std::vector<std::string> names;
  for (int n : numbers) names.push_back(RecordName(n));
  return names;
}

// A list of records 1 to count, built on the heap of the run's Pc.
inline NameList MakeList(platform::Pc& pc, int count) {
  NameList list;
  NameNode** link = &list.Head;
  for (int n = 1; n <= count; ++n) {
    auto* node = static_cast<NameNode*>(pc.GetMem(sizeof(NameNode)));
    const std::string name = RecordName(n);
    std::copy(name.begin(), name.end(), node->UserName);
    node->Level = static_cast<std::uint8_t>(n % 256);
    node->Next = nullptr;
    *link = node;
    link = &node->Next;
  }
  list.Count = count;
  return list;
}

// The same list with the records in `named` (record number to name, padded
// with blanks) named otherwise.
inline NameList MakeList(platform::Pc& pc, int count, const std::map<int, std::string>& named) {
  NameList list = MakeList(pc, count);
  int n = 1;
  for (NameNode* node = list.Head; node != nullptr; node = node->Next, ++n) {
    const auto it = named.find(n);
    if (it == named.end()) continue;
    std::string name = it->second;
    name.resize(kUserNameLength, ' ');
    std::copy(name.begin(), name.end(), node->UserName);
  }
  return list;
}

// Gives the list's nodes back to the run's heap when it goes out of scope,
// also when the program stops.
struct ListKeeper {
  ListKeeper(platform::Pc& machine, NameList& names) : pc(machine), list(names) {}
  ~ListKeeper() { FreeNameList(pc, list); }
  ListKeeper(const ListKeeper&) = delete;
  ListKeeper& operator=(const ListKeeper&) = delete;
  platform::Pc& pc;
  NameList& list;
};

// The scripted console, counting the list pages the program draws. A page
// begins with the list area blanked from its first row down: 50 blanks from
// column 1 of row 4, which leave the cursor after column 50 of that row and
// the row's first 50 cells blank. No other write of the list screen ends
// there, so each such change of the screen is a page drawn (an empty page
// too, which writes no line).
class ListHost : public platform::ScriptedHost {
 public:
  using ScriptedHost::ScriptedHost;
  void Changed(const platform::ScreenView& screen, platform::Keyboard& keyboard) override {
    if (FirstListRowBlanked(screen)) ++pages_drawn_;
    ScriptedHost::Changed(screen, keyboard);
  }
  int pages_drawn() const { return pages_drawn_; }

 private:
  static bool FirstListRowBlanked(const platform::ScreenView& screen) {
    constexpr int kRow = 3;  // row 4, from 0
    constexpr int kListColumns = 50;
    if (screen.cursor_row != kRow || screen.cursor_column != kListColumns) return false;
    for (int column = 0; column < kListColumns; ++column)
      if (screen.cells[(kRow * platform::kColumns + column) * 2] != ' ') return false;
    return true;
  }
  int pages_drawn_ = 0;
};

// One run on the scripted console in a directory; the exit code.
struct Run {
  explicit Run(const TempDir& dir, std::vector<platform::ScriptedKey> keys = {})
      : host(std::move(keys)), pc(host, Options(dir)) {}
  static platform::RunOptions Options(const TempDir& dir) {
    platform::RunOptions options;
    options.directory = dir.path().string();
    options.environment = std::map<std::string, std::string>{};
    return options;
  }
  int operator()(const std::function<void(platform::Pc&)>& program) { return pc.Run(program); }
  const std::uint8_t* cells() { return pc.View().cells; }
  std::string Row(int row) { return platform::ScreenRow(cells(), row); }
  std::uint8_t Char(int column, int row) { return cells()[((row - 1) * 80 + column - 1) * 2]; }
  std::uint8_t Attr(int column, int row) { return cells()[((row - 1) * 80 + column - 1) * 2 + 1]; }

  ListHost host;
  platform::Pc pc;
};

}  // namespace varnek::testing
