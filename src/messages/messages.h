// Varnek's words to the SysOp, in one place: the lines the program's
// refusals leave on the screen, what is said on standard error once a run
// has stopped (which file, what happened to it, what can be done), and the
// messages of `varnek export`.
//
// The exit codes follow one rule:
//   0    the run ended as the SysOp asked, or refused to start and said why
//        (a start-up message, a second run): nothing of the board was changed
//        by the refusal;
//   1    `varnek export` failed, or the program could not begin (no terminal
//        it can use, no window);
//   2    a wrong command line, or a directory the program cannot work in;
//   N    a run-time error stop: the low byte of the error's code, as the
//        report "Runtime error NNN at SSSS:OOOO." says;
//   255  Ctrl-Break, or a hang-up (the window or the terminal closed).
// The codes of a stop may meet those of the command line (run-time error 2,
// a file not found; 255, a file the DOS file layer gave up on): what is said
// on standard error tells them apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/pc.h"

namespace varnek {

// ---- Exit codes ---------------------------------------------------------------
inline constexpr int kExitInOrder = 0;   // an orderly end, a refusal included
inline constexpr int kExitFailed = 1;    // the export or a trash command failed; no console to run on
inline constexpr int kExitWrongUse = 2;  // a wrong command line or directory

// ---- Refusals -----------------------------------------------------------------
// Why the program will not go on. Each leaves its line on the screen, as the
// program always has, and has its own words on standard error after the run.
enum class Refusal {
  kNoRecords = 1,       // RECORDS.DAT cannot be opened to read and write (missing among others)
  kNoRecordsYet,        // RECORDS.DAT holds no byte
  kPcboardDatNotFound,  // the PCBoard configuration named in VARNEK.CNF
  kUserFileNotFound,    // the user file, line 29 of PCBOARD.DAT
  kFormConfigNotFound,  // the Maravind configuration named in VARNEK.CNF
  kTemplateNotFound,    // a form template named in the Maravind configuration
  kTooManyRecords,      // more records than record numbers reach
  kSpecialFile,         // a FIFO, a socket, a device where a file should be
  kAlreadyRunning,      // another run holds the board directory
  kCannotLock,          // no lock keeps a second run out of the directory
};

// The line a refusal leaves on the screen ("No records found!"). For
// kTemplateNotFound and kSpecialFile, see the two functions after it.
std::string RefusalLine(Refusal refusal);
// "Maravind number 3 not found!"
std::string TemplateNotFoundLine(int form);
// Why a file of that kind cannot be one the program works on ("is a FIFO,
// not a regular file"); empty for a regular file and for none at all.
std::string_view NotARegularFile(platform::FileKind kind);
// "<what> <name> is a FIFO, not a regular file!" (`what` may be empty).
std::string SpecialFileLine(std::string_view what, std::string_view name, platform::FileKind kind);

// Writes the refusal's line on the screen.
void SayRefusal(platform::Pc& pc, std::string_view line);
// Ends the run with exit code 0, the refusal and the DOS name it is about
// (empty for none) kept for the words said after it.
[[noreturn]] void EndRefused(platform::Pc& pc, Refusal refusal, std::string_view subject);
// Both: the line, then the end.
[[noreturn]] void Refuse(platform::Pc& pc, Refusal refusal, std::string_view subject, std::string_view line);
[[noreturn]] void Refuse(platform::Pc& pc, Refusal refusal, std::string_view subject);

// ---- After a stop -----------------------------------------------------------------
// The lines standard error gets once a run has ended on a run-time error or
// on a refusal, each starting "varnek: ", without its line end: what
// stopped the run, on which file (its DOS name and its host path) and why,
// then what the SysOp can do. None after an orderly end or Ctrl-Break.
// A control code or a byte that is no UTF-8 in a name is written as \xNN.
std::vector<std::string> StopLines(const platform::RunEnd& end);

// "RECORDS.DAT ends in a partial record (3868 of 23066 bytes) after record 2"
std::string PartialRecordText(std::string_view name, std::int64_t part, std::int64_t record_size,
                              std::int64_t records);

// ---- varnek export ----------------------------------------------------------------
// The export's messages, each said on standard error after "varnek export: ".
namespace export_words {

std::string NoDirectory(std::string_view directory);
// "RECORDS.DAT in /srv/board"
std::string InDirectory(std::string_view file, std::string_view directory);
// "the PCBoard user file "C:\PCB\USERS" named in VARNEK.CNF" (`shown` quoted already)
std::string NamedInCnf(std::string_view what, std::string_view shown);
// "<what> is a FIFO, not a regular file"
std::string NotRegular(std::string_view what, platform::FileKind kind);
// "no RECORDS.DAT in /srv/board"
std::string NoFile(std::string_view file, std::string_view directory);
std::string MidDeletion(std::string_view records, std::string_view directory, std::string_view journal);
std::string NoVarnekCnf(std::string_view cnf, std::string_view directory);
// Why the DOS file layer's last open failed, said after the file's name:
// "was not found", or "cannot be opened (DOS error 5: Permission denied)",
// the system's words from the run's last failure.
std::string OpenFailure(std::uint16_t error, const platform::FileFailure& failure);
// "<what> was not found"
std::string WasNotFound(std::string_view what);
// "<what> cannot be read (DOS error 5: Permission denied)"
std::string CannotBeRead(std::string_view what, std::uint16_t error, const platform::FileFailure& failure);
std::string ReadingFailed(std::string_view file);
std::string Damaged(std::string_view file, std::int64_t held, std::int64_t size);
std::string NotAFormConfig(std::string_view what);
std::string UserFilePartial(std::string_view what, std::int64_t bytes);
// "the template of form 1, "FORM1.TPL", was not found: its answers are named form1_answer<K>"
std::string TemplateLeftOut(int form, std::string_view shown, std::string_view why);
std::string TemplateUnreadable();
std::string ReadingRecordsFailedAfter(std::int32_t records);
std::string ReadingUsersFailedAt(std::int32_t record);
// "RECORDS.DAT ends in a partial record (1000 of 23066 bytes) after record 2: the output ends with record 2"
std::string RecordsEndInAPart(std::string_view records, std::int64_t part, std::int64_t record_size,
                              std::int32_t exported);
std::string WritingFailed(std::uint16_t error);

}  // namespace export_words

// ---- varnek trash, varnek undelete ----------------------------------------------------
// Their messages: on standard error after "varnek trash: " or "varnek
// undelete: ", and on standard output.
namespace trash_words {

inline constexpr std::string_view kTrashCommand = "varnek trash";
inline constexpr std::string_view kUndeleteCommand = "varnek undelete";

std::string UnknownOption(std::string_view option);
std::string UnexpectedArgument(std::string_view argument);
std::string WhichRecord();
std::string NotANumber(std::string_view argument);
std::string RunningThere(std::string_view directory);
std::string CannotLock(std::string_view directory);
std::string MidDeletion(std::string_view records, std::string_view directory, std::string_view journal);
std::string NotKept(std::uint32_t number, std::string_view directory);
std::string EndsInAPart(std::string_view records);
std::string Full(std::string_view records, std::int32_t count);
std::string StillThere(std::uint32_t number, std::string_view name, std::string_view records, std::int32_t there);
std::string NotWhole(std::string_view records);
// On standard output, with their line ends.
std::string Empty(std::string_view directory);
std::string Heading();
// One kept record: its number, its name (UTF-8, 25 characters), the record
// number it had, when it was deleted (YYYY-MM-DD HH:MM:SS).
std::string Line(std::uint32_t number, std::string_view name, std::int32_t record, std::string_view when);
std::string Removed(std::int32_t count);
std::string Back(std::int32_t record, std::string_view name, std::string_view records, std::int32_t now);

}  // namespace trash_words

}  // namespace varnek
