// The Maravind configuration reader on arbitrary files: it returns, stops
// with its message (0) or with a run-time error, never reads or writes past
// its three-entry table, and leaves FormCount at most 3.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "frame/form_set_config.h"
#include "frame/program.h"
#include "platform/pc.h"
#include "platform/scripted/scripted_host.h"

namespace {

const std::string& Directory() {
  static const std::string dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("varnek-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    std::ofstream(d / "T.TPL") << "template\r\n";
    return d.string();
  }();
  return dir;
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
