// The shared text-file driver: text files whose DOS work goes through the
// DOS file layer, so that they get deny-none sharing, retries and the
// diagnostic line. Once AssignShared has bound a file, the ordinary text-file
// operations of the PC work on it unchanged.
#pragma once

#include <cstdint>
#include <string_view>

#include "fileshare/dos_layer.h"
#include "platform/runtime/pc.h"

namespace fileshare {

// Binds the text file to the first 64 characters of name and installs the
// driver. No DOS call is made.
void AssignShared(DosLayer& layer, platform::TextFile& file, std::string_view name);

// The driver's routines, called by the PC's text-file operations.
std::uint16_t SharedOpen(platform::TextFile& file);
std::uint16_t SharedInput(platform::TextFile& file);
std::uint16_t SharedOutput(platform::TextFile& file);
std::uint16_t SharedFlush(platform::TextFile& file);
std::uint16_t SharedClose(platform::TextFile& file);

}  // namespace fileshare
