// `varnek export`: the answers of RECORDS.DAT, one line per record with the
// caller's PCBoard user record, as CSV or JSON Lines on standard output. It
// needs no terminal, reads every file through the DOS file layer (deny-none
// opens, retries) and writes nothing in the board.
#pragma once

#include <span>
#include <string_view>

#include "export/export_args.h"
#include "platform/console/host.h"
#include "platform/runtime/pc.h"

namespace varnek {

// The command, from the arguments after "export": a PC on `host` whose
// standard handles lead where `options` says, in the directory the
// arguments name (else options.directory). Returns the exit code: 0 when
// every record was exported, 1 after an error, 2 for wrong arguments.
int RunExportCommand(platform::Host& host, platform::RunOptions options,
                     std::span<const std::string_view> args);

// The export of the board in the run's current directory, on standard
// output; messages on standard error. Ends the run with the exit code.
[[noreturn]] void ExportBoard(platform::Pc& pc, const ExportArgs& args);

}  // namespace varnek
