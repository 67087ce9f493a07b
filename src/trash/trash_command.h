// `varnek trash [--empty] [DIR]` and `varnek undelete NUMBER [DIR]`: the
// records that deletions kept in VARNEK.DEL, listed newest first, emptied
// for good, or put back at the end of RECORDS.DAT. Both run without a
// terminal, and never while Varnek runs in the directory.
#pragma once

#include <span>
#include <string_view>

#include "platform/console/host.h"
#include "platform/runtime/pc.h"

namespace varnek {

enum class TrashCommand { List, Undelete };

// The command, from the arguments after "trash" or "undelete", on a PC on
// `host`. Returns the exit code: 0 when done, 1 when refused or failed (said
// on standard error), 2 for wrong arguments.
int RunTrashCommand(platform::Host& host, platform::RunOptions options, TrashCommand command,
                    std::span<const std::string_view> args);

inline constexpr std::string_view kTrashUsage =
    "usage: varnek trash [--empty] [DIR]\n"
    "       varnek undelete NUMBER [DIR]\n"
    "\n"
    "Before Varnek deletes a record it keeps it in VARNEK.DEL in the board directory\n"
    "DIR (default: the current one), the last 1000 of them. varnek trash lists them,\n"
    "newest first: the number of each in the trash, the caller's name, the record\n"
    "number it had and when it was deleted. varnek undelete puts the record with that\n"
    "number back, at the end of RECORDS.DAT, and says which number it has there.\n"
    "Neither runs while Varnek runs in DIR.\n"
    "\n"
    "  --empty     remove every kept record from the trash, for good\n"
    "  -h, --help  show this text\n"
    "\n"
    "Exit status: 0 when done, 1 when refused or failed (said on standard error),\n"
    "2 for wrong arguments.\n";

}  // namespace varnek
