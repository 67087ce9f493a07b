// A template written through "CON": whatever its bytes, the console device
// keeps the cursor on the screen and never leaves an escape byte in a cell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "platform/pc.h"
#include "platform/scripted/scripted_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::ScriptedHost host;
  platform::RunOptions options;
  options.directory = "/";
  options.environment = std::map<std::string, std::string>{};
  platform::Pc pc(host, options);
  pc.Run([&](platform::Pc& p) {
    platform::TextFile con;
    p.Assign(con, "CON");
    p.Rewrite(con);
    p.Write(con, std::string_view(reinterpret_cast<const char*>(data), size));
    p.Close(con);
    if (p.WhereX() < 1 || p.WhereX() > 80 || p.WhereY() < 1 || p.WhereY() > 25) std::abort();
    const std::uint8_t* cells = p.View().cells;
    for (int i = 0; i < 4000; i += 2)
      if (cells[i] == 27) std::abort();
  });
  return 0;
}
