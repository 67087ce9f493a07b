// The process entry point: the command line, then a terminal, a PC on it,
// and the program.
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "export/export.h"
#include "frame/program.h"
#include "options/options.h"
#include "platform/batch/batch_host.h"
#include "platform/pc.h"
#include "platform/run_directory.h"
#include "platform/terminal/terminal_host.h"

namespace {

// Prints a reply that ends the process without running the program.
int Answer(const varnek::Reply& reply) {
  std::cout << reply.out << std::flush;
  std::cerr << reply.err << std::flush;
  if (!std::cout) {
    std::cerr << "varnek: cannot write to standard output\n";
    return 1;
  }
  return reply.exit_code;
}

int RunProgram(const std::string& directory) {
  if (std::string problem = platform::RunDirectoryProblem(directory); !problem.empty()) {
    std::cerr << "varnek: cannot work in '" << directory << "': " << problem << "\n";
    return 2;
  }
  std::unique_ptr<platform::TerminalHost> host;
  try {
    host = platform::TerminalHost::Open();
  } catch (const std::exception& e) {
    std::cerr << "varnek: " << e.what() << "\n";
    return 1;
  }
  platform::RunOptions options;
  options.directory = directory;
  platform::Pc pc(*host, options);
  return pc.Run([](platform::Pc& p) { varnek::RunVarnek(p); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "export") {
    platform::BatchHost host;  // no terminal: standard output and error
    const std::vector<std::string_view> export_args(argv + 2, argv + argc);
    return varnek::RunExportCommand(host, host.Options(), export_args);
  }
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  varnek::Invocation call = varnek::ParseArguments(args);
  if (call.action != varnek::Invocation::Action::kRun) return Answer(varnek::ReplyTo(call));
  return RunProgram(call.directory);
}
