// The list's search over 32767 callers in memory (the names of the big demo
// board): a text no caller's name holds, forward and backward (every node
// looked at), a text that many names hold in part, the last caller's name
// from record 1, and the whole `/` of the list browser to the last caller,
// its page drawn. The goal is under 10 ms a search.
//
// Run: build/bench/find_bench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "demo_board.h"
#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"
#include "records/browser.h"
#include "records/find.h"
#include "records/form_record.h"

namespace {

constexpr std::int32_t kRecords = 32767;
constexpr double kGoalMs = 10;

platform::RunOptions NoFiles() {
  platform::RunOptions options;
  options.directory = ".";
  options.environment = std::map<std::string, std::string>{};
  return options;
}

// The list of the big board's callers, on the run's heap.
varnek::NameList MakeList(platform::Pc& pc) {
  varnek::NameList list;
  varnek::NameNode** link = &list.Head;
  for (std::int32_t k = 0; k < kRecords; ++k) {
    auto* node = static_cast<varnek::NameNode*>(pc.GetMem(sizeof(varnek::NameNode)));
    std::string name = demo::BigCaller(static_cast<std::size_t>(k)).name;
    name.resize(varnek::kUserNameLength, ' ');
    std::copy(name.begin(), name.end(), node->UserName);
    node->Level = 10;
    node->Next = nullptr;
    *link = node;
    link = &node->Next;
  }
  list.Count = kRecords;
  return list;
}

// The last caller's name, up to its last non-blank.
std::string LastName(const varnek::NameList& list) {
  const varnek::NameNode* node = list.Head;
  while (node->Next != nullptr) node = node->Next;
  std::string name(node->UserName, varnek::kUserNameLength);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

struct SearchCase {
  const char* label;
  varnek::FindDirection direction;
  std::int32_t expected;  // 0: none; -1: the last record
};
const SearchCase kCases[] = {
    {"nobody, forward", varnek::FindDirection::Forward, 0},
    {"nobody, backward", varnek::FindDirection::Backward, 0},
    {"many in part, forward", varnek::FindDirection::Forward, 0},
    {"the last caller, forward", varnek::FindDirection::Forward, -1},
};

// FindName from record 1; state.range(0) picks the case.
void BM_FindName(benchmark::State& state) {
  const SearchCase& c = kCases[state.range(0)];
  state.SetLabel(c.label);
  platform::ScriptedHost host;
  platform::Pc pc(host, NoFiles());
  pc.Run([&](platform::Pc& p) {
    varnek::NameList list = MakeList(p);
    // No name holds "ZELDA"; every ANNA ADLER holds "ANNA ADLER " and no
    // number starts with 0.
    const std::string text = state.range(0) <= 1 ? "zelda" : state.range(0) == 2 ? "anna adler 0" : LastName(list);
    const std::int32_t expected = c.expected < 0 ? kRecords : c.expected;
    for (auto _ : state) {
      const std::int32_t found = varnek::FindName(list, 1, text, c.direction);
      benchmark::DoNotOptimize(found);
      if (found != expected) state.SkipWithError("the search found another record");
    }
    varnek::FreeNameList(p, list);
  });
  state.counters["goal_ms"] = kGoalMs;
}

// `/`, the last caller's name, Enter and Esc on the list browser from record
// 1: the search, the page of record 32767 drawn, the prompt row put back.
void BM_FindKey(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    platform::ScriptedHost host;
    platform::Pc pc(host, NoFiles());
    varnek::BrowserState browser;
    pc.Run([&](platform::Pc& p) {
      varnek::NameList list = MakeList(p);
      host.Add(platform::keys::Plain('/'));
      host.Add(platform::keys::Text(LastName(list)));
      host.Add(platform::keys::Enter());
      host.Add(platform::keys::Esc());
      state.ResumeTiming();
      varnek::BrowseList(p, browser, list);
      state.PauseTiming();
      varnek::FreeNameList(p, list);
    });
    if (browser.Current != kRecords) state.SkipWithError("not on the last record");
    state.ResumeTiming();
  }
  state.counters["goal_ms"] = kGoalMs;
}

}  // namespace

BENCHMARK(BM_FindName)->Unit(benchmark::kMillisecond)->DenseRange(0, 3);
BENCHMARK(BM_FindKey)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
