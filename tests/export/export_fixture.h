// Small boards for the export's tests, and runs of the export on the
// scripted console with standard output and error caught in files.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "demo_board.h"
#include "export/export.h"
#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"
#include "support/program_run.h"

namespace export_testing {

using testing_support::TempDir;

// A board in dir: RECORDS.DAT of the callers, the user file USERS of the
// users, PCBOARD.DAT (the user file not encrypted), MARAVIND.CFG naming one
// template per entry of `templates` (FORM1.TPL, ...), and VARNEK.CNF naming
// them.
inline void WriteBoard(const TempDir& dir, const std::vector<demo::Caller>& callers,
                       const std::vector<demo::Caller>& users, const std::vector<std::string>& templates) {
  std::string records, user_file;
  for (const auto& c : callers) records += demo::FormRecordBytes(c);
  for (const auto& u : users) user_file += demo::UserRecordBytes(u);
  dir.Write("RECORDS.DAT", records);
  dir.Write("USERS", user_file);
  demo::MaravindConfig config;
  for (std::size_t i = 0; i < templates.size(); ++i) {
    const std::string name = "FORM" + std::to_string(i + 1) + ".TPL";
    config.forms.push_back({name, "form " + std::to_string(i + 1), true});
    dir.Write(name, templates[i]);
  }
  dir.Write("MARAVIND.CFG", demo::CrlfLines(demo::MaravindConfigLines(config)));
  dir.Write("PCBOARD.DAT", demo::CrlfLines(demo::PcboardDatLines("USERS")));
  dir.Write("VARNEK.CNF", demo::VarnekCnfBytes("PCBOARD.DAT", "USERS", "MARAVIND.CFG"));
}

inline demo::Caller Caller(const std::string& name, std::uint8_t level) {
  demo::Caller c;
  c.name = name;
  c.level = level;
  c.city = "RIVERTON, WY";
  c.password = "SECRET";
  c.phone = "307-555-0101";
  c.data_phone = "307-555-0102";
  c.protocol = 'Z';
  return c;
}

struct ExportRun {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
  std::uint64_t elapsed_ms = 0;
};

// Runs the export with `args` (after "export") in dir, on the scripted
// console (virtual time), its standard output and error caught in files of
// their own directory. `before` may set faults or a trace on the PC.
inline ExportRun RunExport(const TempDir& dir, const std::vector<std::string>& args,
                           const std::function<void(platform::Pc&)>& before = nullptr,
                           const std::string& out_path = "") {
  TempDir streams;
  const std::string out_file = out_path.empty() ? streams / "out" : out_path;
  const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open((streams / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  platform::ScriptedHost host;
  platform::RunOptions options;
  options.directory = dir.path();
  options.environment = std::map<std::string, std::string>{};
  options.standard_handles = std::array<int, 3>{-1, out, err};
  ExportRun run;
  {
    std::vector<std::string_view> views(args.begin(), args.end());
    const varnek::ExportArgs parsed = varnek::ParseExportArgs(views);
    platform::Pc pc(host, options);
    if (before) before(pc);
    run.exit_code = pc.Run([&](platform::Pc& p) { varnek::ExportBoard(p, parsed); });
  }
  ::close(out);
  ::close(err);
  run.out = out_path.empty() ? streams.Read("out") : "";
  run.err = streams.Read("err");
  run.elapsed_ms = host.ElapsedMs();
  return run;
}

}  // namespace export_testing
