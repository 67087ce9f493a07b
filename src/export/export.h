// `varnek export`: the answers of RECORDS.DAT, one line per record with the
// caller's PCBoard user record, as CSV or JSON Lines on standard output. It
// needs no terminal, reads every file through the DOS file layer (deny-none
// opens, retries) and writes nothing in the board.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_args.h"
#include "platform/console/host.h"
#include "platform/runtime/pc.h"

namespace varnek {

// The command, from the arguments after "export": a PC on `host` whose
// standard handles lead where `options` says, in the directory the
// arguments name (else options.directory). Returns the exit code: 0 when
// every record was exported, 1 after an error, 2 for wrong arguments.
// `warnings`, when given, receives what the PC warned of during the run
// (Pc::Warnings), for the caller to say once the host has finished.
int RunExportCommand(platform::Host& host, platform::RunOptions options,
                     std::span<const std::string_view> args, std::vector<std::string>* warnings = nullptr);

// The export of the board in the run's current directory, on standard
// output; messages on standard error. Ends the run with the exit code.
[[noreturn]] void ExportBoard(platform::Pc& pc, const ExportArgs& args);

}  // namespace varnek
