// A template written through "CON", a byte a write as the form viewer writes
// it: whatever its bytes, each byte ends within a bounded number of steps of
// the device (one screen of cells and a tab's few more), the cursor stays on
// the screen and no escape byte is ever left in a cell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/runtime/pc.h"
#include "platform/runtime/state.h"
#include "platform/scripted/scripted_host.h"

namespace {
constexpr std::uint64_t kMaxStepsPerByte = platform::kColumns * platform::kRows + 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::ScriptedHost host;
  platform::RunOptions options;
  options.directory = "/";
  options.environment = std::map<std::string, std::string>{};
  platform::Pc pc(host, options);
  pc.Run([&](platform::Pc& p) {
    const platform::ConDevice& device = p.state().con;
    platform::TextFile con;
    p.Assign(con, "CON");
    p.Rewrite(con);
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint64_t before = device.Steps();
      p.Write(con, static_cast<char>(data[i]));
      if (device.Steps() - before > kMaxStepsPerByte) std::abort();
      if (p.WhereX() < 1 || p.WhereX() > 80 || p.WhereY() < 1 || p.WhereY() > 25) std::abort();
    }
    p.Close(con);
    const std::uint8_t* cells = p.View().cells;
    for (int i = 0; i < platform::kScreenBytes; i += 2)
      if (cells[i] == 27) std::abort();
  });
  return 0;
}
