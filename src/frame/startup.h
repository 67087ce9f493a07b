// The start-up checks and configuration, and two small file services.
#pragma once

#include <cstdint>
#include <string_view>

#include "fileshare/dos_layer.h"
#include "platform/runtime/pc.h"
#include "run/program.h"

namespace varnek {

// Checks that there are records to work on, reads VARNEK.CNF or creates it
// from the SysOp's answers, reads from PCBOARD.DAT whether the user file is
// encrypted (into program.users_encrypted), checks the user file and the
// Maravind configuration. Returns only when every check passed; otherwise
// writes its message and ends the program with exit code 0, the refusal
// kept for the words after the run (messages/). A path that proves missing
// erases VARNEK.CNF, so that the next start asks again; one on a drive that
// no VARNEK_DRIVE_X maps does not.
void StartUp(Program& program);

// True when a file of that name can be opened for reading and writing; never
// for an empty name. Never stops the program and leaves no I/O result pending.
bool FileExists(platform::Pc& pc, std::string_view name);

// Ends the start when `name` names a special file (a FIFO, a socket, a
// device), with the message "<what> <name> is a FIFO, not a regular file!"
// (exit code 0, a refusal) and nothing erased: its open could wait for ever, and its
// path is not shown wrong. Returns for a regular file, for no file at all,
// and for a directory, which cannot be opened and counts as missing.
void StopAtSpecialFile(platform::Pc& pc, std::string_view what, std::string_view name);

// Line n (from 1) of the text file at `path`, read through the DOS file
// layer's shared text driver; empty past the end.
platform::String ReadNthLine(platform::Pc& pc, fileshare::DosLayer& dos, std::string_view path, std::int16_t n);

// The line of PCBOARD.DAT that names the user file.
inline constexpr std::int16_t kUserFileLine = 29;

// The line of PCBOARD.DAT that holds PCBoard's "Encrypt USERS file" setting:
// "-1" when PCBoard keeps the private fields of every user record encrypted,
// "0" when not.
inline constexpr std::int16_t kEncryptUsersLine = 219;

// True when the name, cut as the shared text driver cuts it, is a file (not
// a directory) that DOS finds. Asks find-first, so that a missing file or
// directory costs no diagnostic line and no pause of the DOS file layer.
bool SharedFileFound(platform::Pc& pc, fileshare::DosLayer& dos, std::string_view name);

// True when line 219 of the text file `pcboard_dat` is "-1"; any other line,
// and a file of fewer lines, is false. Reads it as ReadNthLine does, under
// the PC's I/O checking.
bool UserFileEncrypted(platform::Pc& pc, fileshare::DosLayer& dos, std::string_view pcboard_dat);

}  // namespace varnek
