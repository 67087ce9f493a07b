// What the program is configured with: its own configuration, VARNEK.CNF
// (three paths, 768 bytes), the Maravind configuration as it reads it, and
// the names of the files it works on in the board directory.
#pragma once

#include <array>
#include <cstdint>

#include "platform/runtime/types.h"

namespace varnek {

struct ProgramConfig {
  platform::String PcboardDatPath;  // as the SysOp typed it
  platform::String UserFilePath;    // line 29 of PCBOARD.DAT
  platform::String FormConfigPath;  // as the SysOp typed it
};
static_assert(sizeof(ProgramConfig) == 768);

// The Maravind configuration as this program reads it: the number of forms,
// a few values nothing here uses, and each form's template file.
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

inline constexpr const char* kRecordsDat = "RECORDS.DAT";
inline constexpr const char* kVarnekCnf = "VARNEK.CNF";
// The temporary file through which the record view's changes and VARNEK.CNF
// are written.
inline constexpr const char* kChangeTempFile = "$$TEMP$$.VK";

}  // namespace varnek
