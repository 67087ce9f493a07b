// The start-up checks and configuration, and two small file services.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/program.h"

namespace varnek {

// Checks that there are records to work on, reads VARNEK.CNF or creates it
// from the SysOp's answers, checks the user file and the Maravind
// configuration. Returns only when every check passed; otherwise writes its
// message and ends the program with exit code 0.
void StartUp(Program& program);

// True when a file of that name can be opened for reading and writing; never
// for an empty name. Never stops the program and leaves no I/O result pending.
bool FileExists(platform::Pc& pc, std::string_view name);

// Line n (from 1) of the text file named by PcboardDatPath; empty past the end.
platform::String ReadNthLine(Program& program, const ProgramConfig& config, std::int16_t n);

}  // namespace varnek
