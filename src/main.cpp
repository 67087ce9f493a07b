// The process entry point: the command line, then the system's console (a
// terminal, the Windows console) or a window, a PC on it, and the program.
#include <exception>
#include <memory>
#include <stdexcept>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "export/export.h"
#include "trash/trash_command.h"
#include "main_loop/main_loop.h"
#include "messages/messages.h"
#include "options/options.h"
#include "platform/batch/batch_host.h"
#include "platform/console/host.h"
#include "platform/dos/run_directory.h"
#include "platform/runtime/pc.h"
#if VARNEK_HAVE_WINDOW
#include "platform/window/window_host.h"
#endif

namespace {

// Prints a reply that ends the process without running the program.
int Answer(const varnek::Reply& reply) {
  std::cout << reply.out << std::flush;
  std::cerr << reply.err << std::flush;
  if (!std::cout) {
    std::cerr << "varnek: cannot write to standard output\n";
    return varnek::kExitFailed;
  }
  return reply.exit_code;
}

// What the run warned of, once it has ended and the terminal is restored:
// each on its own line of standard error.
void SayWarnings(std::string_view program, const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) std::cerr << program << ": warning: " << warning << "\n";
  std::cerr << std::flush;
}

// What stopped the run, once the terminal is restored: lines of standard error.
void SayStop(const platform::RunEnd& end) {
  for (const std::string& line : varnek::StopLines(end)) std::cerr << line << "\n";
  std::cerr << std::flush;
}

// The console's charset as the command line asks for it.
platform::ConsoleSettings ConsoleSettingsFor(varnek::Charset charset) {
  platform::ConsoleSettings settings;
  if (charset == varnek::Charset::kUtf8) settings.charset = platform::ConsoleCharset::kUtf8;
  if (charset == varnek::Charset::kCp437) settings.charset = platform::ConsoleCharset::kCp437;
  return settings;
}

// The screen and keys of the run: the system's console, or a window of its own.
std::unique_ptr<platform::Host> OpenHost(const varnek::Invocation& call) {
  if (!call.window) return platform::OpenConsoleHost(ConsoleSettingsFor(call.charset));
#if VARNEK_HAVE_WINDOW
  return platform::WindowHost::Open();
#else
  throw std::runtime_error("--window is not available: this varnek was built without SDL2");
#endif
}

int RunProgram(const varnek::Invocation& call) {
  const std::string& directory = call.directory;
  if (std::string problem = platform::RunDirectoryProblem(directory); !problem.empty()) {
    std::cerr << "varnek: cannot work in '" << directory << "': " << problem << "\n";
    return varnek::kExitWrongUse;
  }
  std::unique_ptr<platform::Host> host;
  try {
    host = OpenHost(call);
  } catch (const std::exception& e) {
    std::cerr << "varnek: " << e.what() << "\n";
    return varnek::kExitFailed;
  }
  platform::RunOptions options;
  options.directory = directory;
  platform::Pc pc(*host, options);
  const int exit_code = pc.Run([](platform::Pc& p) { varnek::RunVarnek(p); });
  SayStop(pc.End());
  SayWarnings("varnek", pc.Warnings());
  for (const std::string& note : pc.Notes()) std::cerr << "varnek: " << note << "\n";
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "export") {
    platform::BatchHost host;  // no terminal: standard output and error
    const std::vector<std::string_view> export_args(argv + 2, argv + argc);
    std::vector<std::string> warnings;
    const int exit_code = varnek::RunExportCommand(host, host.Options(), export_args, &warnings);
    SayWarnings("varnek export", warnings);
    return exit_code;
  }
  if (argc > 1 && (std::string_view(argv[1]) == "trash" || std::string_view(argv[1]) == "undelete")) {
    platform::BatchHost host;
    const std::vector<std::string_view> trash_args(argv + 2, argv + argc);
    const auto command = std::string_view(argv[1]) == "trash" ? varnek::TrashCommand::List : varnek::TrashCommand::Undelete;
    return varnek::RunTrashCommand(host, host.Options(), command, trash_args);
  }
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  varnek::Invocation call = varnek::ParseArguments(args);
  if (call.action != varnek::Invocation::Action::kRun) return Answer(varnek::ReplyTo(call));
  return RunProgram(call);
}
