// The process entry point: a terminal, a PC on it, and the program.
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "export/export.h"
#include "frame/program.h"
#include "platform/batch/batch_host.h"
#include "platform/pc.h"
#include "platform/terminal/terminal_host.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "export") {
    platform::BatchHost host;  // no terminal: standard output and error
    const std::vector<std::string_view> args(argv + 2, argv + argc);
    return varnek::RunExportCommand(host, host.Options(), args);
  }
  std::unique_ptr<platform::TerminalHost> host;
  try {
    host = platform::TerminalHost::Open();
  } catch (const std::exception& e) {
    std::cerr << "varnek: " << e.what() << "\n";
    return 1;
  }
  platform::Pc pc(*host, platform::RunOptions{});
  return pc.Run([](platform::Pc& p) { varnek::RunVarnek(p); });
}
