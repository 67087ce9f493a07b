// The program's own configuration, VARNEK.CNF: three paths, 768 bytes.
#pragma once

#include "platform/types.h"

namespace varnek {

struct ProgramConfig {
  platform::String PcboardDatPath;  // as the SysOp typed it
  platform::String UserFilePath;    // line 29 of PCBOARD.DAT
  platform::String FormConfigPath;  // as the SysOp typed it
};
static_assert(sizeof(ProgramConfig) == 768);

inline constexpr const char* kRecordsDat = "RECORDS.DAT";
inline constexpr const char* kVarnekCnf = "VARNEK.CNF";

}  // namespace varnek
