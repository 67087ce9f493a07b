// The place of a failing check in the run-time error report
// ("Runtime error 100 at SSSS:OOOO."): SSSS is the module number of the
// check's source file, OOOO its line.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// A 16-bit checksum (CRC-16/CCITT-FALSE) of a source file's name without its
// directories: "src/platform/runtime/pc.cpp" and "pc.cpp" have the same number.
std::uint16_t ModuleNumber(std::string_view file);

}  // namespace platform
