// The Maravind configuration reader on arbitrary files: it returns, stops
// with its message (0) or with a run-time error, never reads or writes past
// its three-entry table, and leaves FormCount at most 3. It writes only in a
// directory of its own, removed when the fuzzer ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "frame/form_set_config.h"
#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"
#include "run/program.h"

namespace {

// The run's directory, made on the first input and removed with what is in
// it when the fuzzer ends.
class FuzzDirectory {
 public:
  FuzzDirectory() : path_(std::filesystem::temp_directory_path() / ("varnek-fuzz-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::ofstream(path_ / "T.TPL") << "template\r\n";
  }
  ~FuzzDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

const std::string& Directory() {
  static const FuzzDirectory dir;
  static const std::string path = dir.path();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(Directory() + "/MARAVIND.CFG", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  platform::ScriptedHost host;
  platform::RunOptions options;
  options.directory = Directory();
  options.environment = std::map<std::string, std::string>{};
  platform::Pc pc(host, options);
  varnek::FormSetConfig config;
  int code = pc.Run([&](platform::Pc& p) {
    varnek::Program program(p);
    varnek::ReadFormSetConfig(program, "MARAVIND.CFG", config);
  });
  if (config.FormCount > varnek::FormSetConfig::kMaxForms) std::abort();
  if (code != 0 && code != 106 && code != 255) std::abort();
  return 0;
}
