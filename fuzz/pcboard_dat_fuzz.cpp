// PCBOARD.DAT of any bytes, read through the shared text driver as the
// start-up reads it: lines 29 (the user file) and 219. Each is the line as
// text files cut it (lines end at CR LF, CR or LF, the text at byte 26 or the
// file's end), kept to its first 255 characters, and empty past the end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "check.h"
#include "frame/startup.h"
#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"
#include "run/program.h"
#include "scratch_directory.h"

namespace {

using fuzzing::Check;

// Lines 219 and more, with room for long ones.
constexpr std::size_t kMaxInput = 64 * 1024;
constexpr char kCtrlZ = 26;

// Line n (from 1) of the text, read directly from the bytes.
std::string_view LineOf(std::string_view text, int n) {
  text = text.substr(0, text.find(kCtrlZ));
  std::size_t at = 0;
  for (int line = 1; at < text.size(); ++line) {
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    if (line == n) return text.substr(at, std::min<std::size_t>(end - at, 255));
    at = end;
    if (at < text.size() && text[at++] == '\r' && at < text.size() && text[at] == '\n') ++at;
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return -1;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fuzzing::ScratchDirectory& dir = fuzzing::Scratch();
  dir.Write("PCBOARD.DAT", bytes);

  platform::ScriptedHost host;
  platform::RunOptions options;
  options.directory = dir.path().string();
  options.environment = std::map<std::string, std::string>{};
  platform::Pc pc(host, options);
  platform::String line29;
  platform::String line219;
  const int code = pc.Run([&](platform::Pc& p) {
    varnek::Program program(p);
    varnek::ProgramConfig config;
    config.PcboardDatPath = "PCBOARD.DAT";
    line29 = varnek::ReadNthLine(program.pc, program.dos, config.PcboardDatPath.view(), 29);
    line219 = varnek::ReadNthLine(program.pc, program.dos, config.PcboardDatPath.view(), 219);
  });
  Check(code == 0, "reading PCBOARD.DAT stopped the program");
  Check(line29.view() == LineOf(bytes, 29), "line 29 is not the file's");
  Check(line219.view() == LineOf(bytes, 219), "line 219 is not the file's");
  return 0;
}
