// A PC on the scripted console in a temporary directory, with the DOS file
// layer started as the program starts it, for the layer's and the driver's
// tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fileshare/dos_layer.h"
#include "platform/runtime/pc.h"
#include "platform/runtime/testing.h"
#include "platform/scripted/scripted_host.h"
#include "support/program_run.h"

namespace fileshare_test {

// One DOS call as the trace saw it going in.
struct DosCall {
  std::uint8_t function;
  std::uint8_t al;
  std::uint16_t bx, cx, dx;
};

class LayerTest : public ::testing::Test {
 protected:
  void WriteHostFile(const std::string& name, const std::string& bytes) { dir_.Write(name, bytes); }
  std::optional<std::string> ReadHostFile(const std::string& name) {
    if (!dir_.Exists(name)) return std::nullopt;
    return dir_.Read(name);
  }
  void MakeHostDir(const std::string& name) { dir_.MakeDir(name); }

  // Runs body on a fresh PC whose layer has been started (diagnostics, then
  // the retry count from `retry_count`, absent when nullopt). DOS calls made
  // by body are collected in calls(). Returns the exit code.
  int Run(const std::function<void(platform::Pc&, fileshare::DosLayer&)>& body,
          std::optional<std::string> retry_count = std::nullopt, std::uint8_t dos_major = 5,
          std::uint32_t start_ms = platform::ScriptedHost::kDefaultStartMs) {
    host_.emplace(std::vector<platform::ScriptedKey>{}, start_ms);
    platform::RunOptions options;
    options.directory = dir_.path();
    options.environment = std::map<std::string, std::string>{};
    if (retry_count) (*options.environment)["RETRY_COUNT"] = *retry_count;
    options.dos_major = dos_major;
    calls_.clear();
    platform::Pc pc(*host_, options);
    return pc.Run([&](platform::Pc& p) {
      fileshare::DosLayer layer(p);
      layer.InitDiagnostics();
      layer.ReadRetryCount();
      platform::SetInterruptTrace(p, [this](std::uint8_t number, const platform::Registers& in) {
        if (number == 0x21) calls_.push_back({in.ah(), in.al(), in.bx, in.cx, in.dx});
      });
      start_elapsed_ = host_->ElapsedMs();
      body(p, layer);
      platform::SetInterruptTrace(p, nullptr);
    });
  }

  // DOS calls of one function made by the last run.
  std::vector<DosCall> Calls(std::uint8_t function) const {
    std::vector<DosCall> out;
    for (const auto& c : calls_)
      if (c.function == function) out.push_back(c);
    return out;
  }
  // Screen rows 1 to n of the last run, trailing blanks dropped.
  std::vector<std::string> Rows(int n) const {
    std::vector<std::string> rows;
    for (int r = 1; r <= n; ++r) rows.push_back(platform::ScreenRow(host_->last_cells().data(), r));
    return rows;
  }
  // The number of diagnostic lines at the top of the last run's screen.
  int DiagnosticLines() const {
    int n = 0;
    while (n < platform::kRows &&
           platform::ScreenRow(host_->last_cells().data(), n + 1).rfind(" DOS error [", 0) == 0)
      ++n;
    return n;
  }
  // Virtual time that body took.
  std::uint64_t Elapsed() const { return host_->ElapsedMs() - start_elapsed_; }
  // Body paused `pauses` times for three seconds, and spent little else. A
  // pause is 55 ticks of the clock counted from the tick of its first
  // reading, so it may be up to one tick (55 ms) short of 3000 ms.
  void ExpectPauses(int pauses) const {
    EXPECT_GE(Elapsed(), 2945u * static_cast<unsigned>(pauses));
    EXPECT_LT(Elapsed(), 3100u * static_cast<unsigned>(pauses) + 50u);
  }

  testing_support::TempDir dir_;
  std::optional<platform::ScriptedHost> host_;
  std::vector<DosCall> calls_;
  std::uint64_t start_elapsed_ = 0;
};

}  // namespace fileshare_test
