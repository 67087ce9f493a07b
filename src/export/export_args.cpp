#include "export/export_args.h"

namespace varnek {

namespace {

bool SetFormat(ExportArgs& out, std::string_view value) {
  if (value == "csv") {
    out.format = ExportFormat::Csv;
  } else if (value == "json") {
    out.format = ExportFormat::Json;
  } else {
    out.error = "unknown format \"" + std::string(value) + "\" (csv or json)";
    return false;
  }
  return true;
}

}  // namespace

ExportArgs ParseExportArgs(std::span<const std::string_view> args) {
  ExportArgs out;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "-h" || arg == "--help")) {
      out.help = true;
    } else if (options && arg == "--with-passwords") {
      out.with_passwords = true;
    } else if (options && arg == "--raw-names") {
      out.raw_names = true;
    } else if (options && arg == "--format") {
      if (i + 1 >= args.size()) {
        out.error = "--format needs a value (csv or json)";
        return out;
      }
      if (!SetFormat(out, args[++i])) return out;
    } else if (options && arg.starts_with("--format=")) {
      if (!SetFormat(out, arg.substr(9))) return out;
    } else if (options && arg.size() > 1 && arg.starts_with("-")) {
      out.error = "unknown option " + std::string(arg);
      return out;
    } else if (out.directory) {
      out.error = "only one directory may be given";
      return out;
    } else if (arg.empty()) {
      out.error = "the directory name is empty";
      return out;
    } else {
      out.directory = std::string(arg);
    }
  }
  return out;
}

}  // namespace varnek
