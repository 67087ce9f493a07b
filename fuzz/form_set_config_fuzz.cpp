// The Maravind configuration reader on arbitrary files: it returns, stops
// with its message (0) or with a run-time error, never reads or writes past
// its three-entry table, and leaves FormCount at most 3. It writes only in a
// directory of its own, removed when the fuzzer ends, and leaves out inputs
// whose templates could lie outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "frame/form_set_config.h"
#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"
#include "inside_scratch.h"
#include "run/program.h"
#include "scratch_directory.h"

namespace {

// The run's directory, with the template the seeds name.
const fuzzing::ScratchDirectory& Directory() {
  static const fuzzing::ScratchDirectory& dir = []() -> const fuzzing::ScratchDirectory& {
    const fuzzing::ScratchDirectory& made = fuzzing::Scratch();
    made.Write("T.TPL", "template\r\n");
    return made;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The templates' names come from the input.
  if (fuzzing::LinesMayLeaveScratch(bytes)) return -1;
  const fuzzing::ScratchDirectory& dir = Directory();
  dir.Write("MARAVIND.CFG", bytes);
  platform::ScriptedHost host;
  platform::RunOptions options;
  options.directory = dir.path().string();
  options.environment = std::map<std::string, std::string>{};
  platform::Pc pc(host, options);
  varnek::FormSetConfig config;
  int code = pc.Run([&](platform::Pc& p) {
    varnek::Program program(p);
    varnek::ReadFormSetConfig(program.pc, program.dos, "MARAVIND.CFG", config);
  });
  if (config.FormCount > varnek::FormSetConfig::kMaxForms) std::abort();
  if (code != 0 && code != 106 && code != 255) std::abort();
  return 0;
}
