// The Maravind configuration as this program reads it: the number of forms,
// a few values nothing here uses, and each form's template file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/types.h"

namespace varnek {

struct Program;

struct FormEntry {
  platform::String TemplatePath;  // opened by the form viewer
  platform::String EntryText;
  bool EntryFlag = false;
};

// At most three forms: a record holds three. A file that names more has its
// first three read and FormCount kept at 3.
struct FormSetConfig {
  static constexpr std::uint8_t kMaxForms = 3;

  std::uint8_t FormCount = 0;
  std::array<FormEntry, kMaxForms> Forms;
  bool Flag1 = false;
  bool Flag2 = false;
  bool Flag3 = false;
  std::uint8_t NumberValue = 0;
  platform::String TextValue;
};

// Reads the configuration at path into config. Ends the program (exit code 0)
// with "Maravind number <i> not found!" when form i's template does not
// exist; a line 2 or 6 that is not a number stops it with run-time error 106.
void ReadFormSetConfig(Program& program, const platform::String& path, FormSetConfig& config);

// Reads the lines of the configuration at path into config, without looking
// at the templates: after form i's three lines, `go_on(i, entry)` decides
// whether the next form is read. Returns the form at which it stopped, or 0
// when it read every form. The file is closed either way.
int ReadFormSetLines(Program& program, const platform::String& path, FormSetConfig& config,
                     const std::function<bool(int form, const FormEntry& entry)>& go_on);

}  // namespace varnek
