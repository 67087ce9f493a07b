// The arguments of `varnek export`, read without side effects.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varnek {

enum class ExportFormat { Csv, Json };

struct ExportArgs {
  ExportFormat format = ExportFormat::Csv;
  bool with_passwords = false;  // the callers' passwords are exported too
  bool raw_names = false;       // answers are named form<N>_answer<K>, never by their questions
  bool help = false;
  std::optional<std::string> directory;  // the board directory, when given
  std::string error;                     // empty when the arguments read well
};

// Reads the arguments that follow "export". --format takes its value as the
// next argument or after "="; "--" ends the options; one directory at most.
ExportArgs ParseExportArgs(std::span<const std::string_view> args);

inline constexpr std::string_view kExportUsage =
    "usage: varnek export [--format csv|json] [--with-passwords] [--raw-names] [DIR]\n"
    "\n"
    "Writes the questionnaire answers of RECORDS.DAT to standard output, one line per\n"
    "record in file order, with each caller's PCBoard user record: CSV with a header\n"
    "row, or JSON Lines. DIR is the board directory (default: the current one); Varnek\n"
    "must have been started there once, so that VARNEK.CNF names the user file and the\n"
    "Maravind configuration. Nothing in the board is changed.\n"
    "\n"
    "  --format csv|json  output format (default csv)\n"
    "  --with-passwords   include each caller's password\n"
    "  --raw-names        name the answers form<N>_answer<K> instead of by their questions\n"
    "  -h, --help         show this text\n"
    "\n"
    "Exit status: 0 when every record was exported, 1 after an error (said on standard\n"
    "error; the output then ends after the last whole record), 2 for wrong arguments.\n";

}  // namespace varnek
