// Another program at work on RECORDS.DAT while a deletion runs, for the
// live-board tests.
#pragma once

#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/scripted/scripted_host.h"
#include "records/browser.h"
#include "records/delete_record.h"
#include "records/record_fixture.h"

namespace varnek::testing {

inline std::vector<int> Range(int from, int to) {
  std::vector<int> numbers;
  for (int n = from; n <= to; ++n) numbers.push_back(n);
  return numbers;
}

inline void Append(const TempDir& dir, const std::vector<int>& numbers) {
  std::ofstream out(dir / "RECORDS.DAT", std::ios::binary | std::ios::app);
  for (int n : numbers) out << RecordBytes(n);
}

// Another program at work while a deletion runs: `act` is called with each
// percentage the deletion shows, and with each wait it makes.
class OtherProgram : public platform::ScriptedHost {
 public:
  using ScriptedHost::ScriptedHost;
  std::function<void(const std::string& percent)> at_percent;
  std::function<void()> at_wait;
  bool real_time = false;  // waits take their time, for a race with a real process

  void Changed(const platform::ScreenView& screen, platform::Keyboard& keyboard) override {
    std::string percent;
    for (int col = 67; col <= 69; ++col) percent += static_cast<char>(screen.cells[(14 * 80 + col - 1) * 2]);
    percent.erase(0, percent.find_first_not_of(' '));
    if (at_percent && percent != last_) at_percent(percent);
    last_ = percent;
    ScriptedHost::Changed(screen, keyboard);
  }
  void Sleep(std::uint32_t ms, platform::Keyboard& keyboard) override {
    if (at_wait) at_wait();
    if (real_time) ::usleep(ms * 1000);
    ScriptedHost::Sleep(ms, keyboard);
  }

 private:
  std::string last_;
};

struct Outcome {
  int exit_code;
  std::vector<std::string> list;
  std::int32_t count;
};

inline Outcome Delete(const TempDir& dir, OtherProgram& host, int listed, std::int16_t current) {
  platform::RunOptions options;
  options.directory = dir.path().string();
  options.environment = std::map<std::string, std::string>{};
  platform::Pc pc(host, options);
  NameList list;
  testing::ListKeeper keep(pc, list);
  Outcome outcome{};
  outcome.exit_code = pc.Run([&](platform::Pc& p) {
    list = testing::MakeList(p, listed);
    DeleteRecord(p, current, list);
  });
  outcome.list = ListNames(list);
  outcome.count = list.Count;
  return outcome;
}

}  // namespace varnek::testing
