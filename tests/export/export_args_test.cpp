// The export's arguments: formats, flags, the directory, and every mistake
// named.
#include "export/export_args.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using varnek::ExportArgs;
using varnek::ExportFormat;
using varnek::ParseExportArgs;

struct ArgsCase {
  std::vector<std::string_view> args;
  ExportFormat format = ExportFormat::Csv;
  bool with_passwords = false;
  bool raw_names = false;
  bool help = false;
  std::optional<std::string> directory = std::nullopt;
  std::string error = "";
};

TEST(ExportArgs, ReadsFormatsFlagsAndTheDirectory) {
  const ArgsCase cases[] = {
      {{}},
      {{"--format", "json"}, ExportFormat::Json},
      {{"--format=csv"}, ExportFormat::Csv},
      {{"--format", "json", "--format", "csv"}, ExportFormat::Csv},  // the last one counts
      {{"--with-passwords", "--raw-names", "/srv/bbs"}, ExportFormat::Csv, true, true, false, "/srv/bbs"},
      {{"board", "--format=json"}, ExportFormat::Json, false, false, false, "board"},
      {{"-h"}, ExportFormat::Csv, false, false, true},
      {{"--help", "board"}, ExportFormat::Csv, false, false, true, "board"},
      {{"--", "--odd-name"}, ExportFormat::Csv, false, false, false, "--odd-name"},
      {{"-"}, ExportFormat::Csv, false, false, false, "-"},
      // Mistakes.
      {.args = {"--format"}, .error = "--format needs a value (csv or json)"},
      {.args = {"--format", "xml"}, .error = "unknown format \"xml\" (csv or json)"},
      {.args = {"--format="}, .error = "unknown format \"\" (csv or json)"},
      {.args = {"--passwords"}, .error = "unknown option --passwords"},
      {.args = {"-f", "json"}, .error = "unknown option -f"},
      {.args = {"one", "two"}, .error = "only one directory may be given"},
      {.args = {""}, .error = "the directory name is empty"},
  };
  for (const ArgsCase& c : cases) {
    std::string shown;
    for (auto a : c.args) shown += "[" + std::string(a) + "]";
    const ExportArgs got = ParseExportArgs(c.args);
    EXPECT_EQ(got.error, c.error) << shown;
    if (!c.error.empty()) continue;
    EXPECT_EQ(got.format, c.format) << shown;
    EXPECT_EQ(got.with_passwords, c.with_passwords) << shown;
    EXPECT_EQ(got.raw_names, c.raw_names) << shown;
    EXPECT_EQ(got.help, c.help) << shown;
    EXPECT_EQ(got.directory, c.directory) << shown;
  }
}

}  // namespace
