// Helpers for tests: a temporary directory, files in it, and whole runs of
// the program on the scripted console.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"

namespace testing_support {

// A new directory of its own under the system's temporary directory,
// named prefix-XXXXXX.
std::string MakeTempDirectory(const std::string& prefix);

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;  // makes directories on the way
  std::string Read(const std::string& name) const;                     // the whole file
  bool Exists(const std::string& name) const;
  void MakeDir(const std::string& name) const;
  std::vector<std::string> List() const;  // names in the directory, sorted

 private:
  std::string path_;
};

// The outcome of one run.
struct RunResult {
  int exit_code = -1;
  std::string screen;                 // ScreenText of the last screen
  std::vector<std::uint8_t> cells;    // the last screen's cells
  std::uint64_t elapsed_ms = 0;
  std::size_t keys_left = 0;
  std::vector<std::uint32_t> sleeps;
  int beeps = 0;
  int redraws = 0;                    // Ctrl-L, taken by the host
  platform::RunEnd end;               // what ended the run (Pc::End)
  std::string Row(int row) const;     // 1-based, trailing blanks dropped
};

struct RunSetup {
  std::vector<platform::ScriptedKey> keys;
  std::map<std::string, std::string> env;  // the program's whole environment
  std::uint8_t dos_major = 5;
  std::function<void(platform::Pc&)> before;  // e.g. fault injection or an interrupt trace
  std::function<void()> at_wait;              // another program at work while the program waits
  std::function<void(const platform::ScreenView&)> at_screen;  // ... or at each change of the screen
  // The host's descriptors for DOS's standard handles, as RunOptions has them.
  std::optional<std::array<int, 3>> standard_handles;
};

// Runs `program` (the whole program unless given) in dir on a scripted console.
RunResult RunIn(const TempDir& dir, RunSetup setup,
          std::function<void(platform::Pc&)> program = nullptr);

// Runs body with I/O checking off and returns the pending result it left.
std::uint16_t Unchecked(platform::Pc& pc, const std::function<void()>& body);

// Keys that type each line and press Enter after it.
std::vector<platform::ScriptedKey> TypedLines(const std::vector<std::string>& lines);

// Bytes helpers.
std::string Repeat(char c, std::size_t n);
std::string Field(const std::string& text, std::size_t width);  // blank padded, cut to width
std::string ShortStringBytes(const std::string& text, std::size_t capacity = 255);  // length byte + chars, zero filled
std::string CnfBytes(const std::string& pcboard_dat, const std::string& user_file, const std::string& form_config);
// PCBOARD.DAT as CR LF lines: line n as `lines` gives it (29 the user file,
// 219 "Encrypt USERS file"), "line n" where it gives none, `count` in all.
std::string PcboardDatText(const std::map<int, std::string>& lines, int count = 230);
// A user file whose 400-byte records have the fields PCBoard encrypts (city,
// password, both phones, both comments) overwritten with bytes no text has,
// as its cipher would leave them.
std::string WithPrivateFieldsCiphered(std::string user_file);

}  // namespace testing_support
