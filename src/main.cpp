// The process entry point: a terminal, a PC on it, and the program.
#include <exception>
#include <iostream>

#include "frame/program.h"
#include "platform/pc.h"
#include "platform/terminal/terminal_host.h"

int main() {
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
