// A board for the start-up's tests.
#pragma once

#include <string>

#include "support/program_run.h"

namespace startup_testing {

using testing_support::TempDir;

// PCBOARD.DAT with `line29` as its 29th line of `lines`.
inline std::string PcboardDat(const std::string& line29, int lines = 40) {
  std::string out;
  for (int i = 1; i <= lines; ++i) out += (i == 29 ? line29 : "line " + std::to_string(i)) + "\r\n";
  return out;
}

// A board with every file in place except what a test leaves out.
inline void WriteBoard(const TempDir& dir) {
  dir.Write("RECORDS.DAT", std::string(23066, '\0'));
  dir.Write("PCB/PCBOARD.DAT", PcboardDat("PCB\\USERS"));
  dir.Write("PCB/USERS", std::string(400, ' '));
  dir.Write("MARAVIND.CFG", "Maravind\r\n0\r\nN\r\nN\r\nN\r\n0\r\nx\r\n");
}

}  // namespace startup_testing
