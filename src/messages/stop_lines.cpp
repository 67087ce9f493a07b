// What is said on standard error once a run has stopped: from the run's end
// (a refusal, a run-time error) and the failed file operation behind it.
#include "messages/messages.h"

#include "platform/dos/dos_errors.h"

namespace varnek {

namespace {

using platform::FileFailure;
using platform::FileKind;
using platform::FileOperation;
using platform::RunEnd;

using platform::doserr::kAccessDenied;
using platform::doserr::kDiskFull;
using platform::doserr::kDriveNotReady;
using platform::doserr::kFileNotFound;
using platform::doserr::kGeneralFailure;
using platform::doserr::kInsufficientMemory;
using platform::doserr::kInvalidHandle;
using platform::doserr::kLockViolation;
using platform::doserr::kNoMoreFiles;
using platform::doserr::kPathNotFound;
using platform::doserr::kReadFault;
using platform::doserr::kSharingViolation;
using platform::doserr::kTooManyOpenFiles;
using platform::doserr::kWriteFault;
// The run-time's own codes.
constexpr std::uint16_t kReadShort = 100;
constexpr std::uint16_t kWriteShort = 101;
constexpr std::uint16_t kBadNumber = 106;
constexpr std::uint16_t kDivisionByZero = 200;
constexpr std::uint16_t kHeapOverflow = 203;
constexpr std::string_view kRecordsDat = "RECORDS.DAT";
constexpr int kMostRecords = 32767;
constexpr std::string_view kAsksAgain = "VARNEK.CNF was erased, so the next start asks for the paths again";

// What is said of a stop: what happened, and what the SysOp can do.
struct Words {
  std::string what;
  std::string advice;
};

// DOS's and the run-time's meaning of a code, where the host gave no words.
std::string Meaning(std::uint16_t code) {
  switch (code) {
    case kFileNotFound:
    case kNoMoreFiles: return "no such file";
    case kPathNotFound: return "a directory on its way is missing";
    case kTooManyOpenFiles: return "too many open files";
    case kAccessDenied: return "access denied";
    case kInvalidHandle: return "invalid handle";
    case kInsufficientMemory: return "not enough memory";
    case kDriveNotReady: return "drive not ready";
    case kWriteFault: return "write fault";
    case kReadFault: return "read fault";
    case kGeneralFailure: return "general failure";
    case kSharingViolation: return "sharing violation";
    case kLockViolation: return "lock violation";
    case kDiskFull:
    case kWriteShort: return "the disk is full";
    case kReadShort: return "read past the end of the file";
    case 102: return "file not assigned";
    case 103: return "file not open";
    case 104: return "file not open for input";
    case 105: return "file not open for output";
    case kBadNumber: return "invalid numeric format";
    case 131: return "a size or position beyond what the program's numbers hold";
    case kDivisionByZero: return "division by zero";
    case kHeapOverflow: return "out of memory";
    default: break;
  }
  return "error " + std::to_string(code);
}

// The host's words for a failure, else DOS's meaning of its code.
std::string Why(const FileFailure& f) { return f.reason.empty() ? Meaning(f.error) : f.reason; }

// "RECORDS.DAT (/srv/board/RECORDS.DAT)": the name as the board knows it,
// and where it lies on the host.
std::string Named(std::string_view name, std::string_view path) {
  if (name.empty()) return std::string(path);
  std::string s(name);
  if (!path.empty() && path != name) s.append(" (").append(path).append(")");
  return s;
}

std::string Named(const FileFailure& f) { return Named(f.dos_name, f.host_path); }

// "the PCBoard user file C:\PCB\USERS (/srv/c/PCB/USERS)"
std::string Role(std::string_view role, std::string named) {
  return role.empty() ? named : std::string(role) + " " + named;
}

std::string DriveVariable(char drive) { return std::string("VARNEK_DRIVE_") + drive; }

std::string Verb(FileOperation op) {
  switch (op) {
    case FileOperation::Create: return "made";
    case FileOperation::Delete: return "removed";
    case FileOperation::Rename:
    case FileOperation::Replace: return "replaced";
    default: break;
  }
  return "opened for writing";
}

bool Writes(const FileFailure& f) {
  switch (f.operation) {
    case FileOperation::Open: return f.access != 0;
    case FileOperation::Create:
    case FileOperation::Write:
    case FileOperation::Delete:
    case FileOperation::Rename:
    case FileOperation::Replace: return true;
    default: return false;
  }
}

bool NotFound(std::uint16_t code) { return code == kFileNotFound || code == kPathNotFound || code == kNoMoreFiles; }

const std::string kWriteAccess =
    "give this user write access to it (through the board's group, say), or start Varnek as the board's user";

// A record read that came short: a part record at the end (an append not
// finished, or torn), or a file shortened under the reader.
Words ShortRead(const FileFailure& f, const std::string& named) {
  const bool part = f.record_size > 0 && f.at >= 0 && f.at % f.record_size == 0 && f.wanted == f.record_size &&
                    f.done > 0;
  if (!part) {
    return {named + " ends before the place Varnek read" +
                (f.at >= 0 ? " (byte " + std::to_string(f.at + f.done) + ")" : std::string()) +
                ": another program may have shortened it",
            "start Varnek again"};
  }
  const std::int64_t records = f.at / f.record_size;
  Words w{PartialRecordText(named, f.done, f.record_size, records) + ": another program may still be writing it",
          "start Varnek again once the record is whole"};
  if (f.dos_name == kRecordsDat) w.advice += " (`varnek export` reads the whole records before it)";
  return w;
}

// What happened to the file of a failed operation, said as `role` (empty:
// by its name alone).
Words Describe(const FileFailure& f, std::string_view role) {
  const std::string named = Role(role, Named(f));
  if (f.unmapped_drive != 0) {
    const std::string var = DriveVariable(f.unmapped_drive);
    return {named + " lies on drive " + f.unmapped_drive + ":, which " + var + " does not map",
            "set " + var + " to the directory that stands for drive " + f.unmapped_drive +
                ":, then start Varnek again"};
  }
  if (f.name_too_long) return {named + " is longer than the 79 characters of a DOS name", "name it by a shorter path"};
  if (f.kind == FileKind::Directory && f.operation != FileOperation::Claim)
    return {named + " is a directory, not a file", "name the file itself"};
  if (const std::string_view special = NotARegularFile(f.kind); !special.empty() && f.kind != FileKind::Directory)
    return {named + " " + std::string(special) + ": Varnek opens only regular files, which cannot keep it waiting",
            "put the board's file there"};
  switch (f.error) {
    case kReadShort: return ShortRead(f, named);
    case kWriteShort:
    case kDiskFull: return {"the disk that holds " + named + " is full" +
                                (f.reason.empty() ? std::string() : " (" + f.reason + ")"),
                            "make room on that disk, then start Varnek again"};
    case kLockViolation: {
      const std::string record =
          f.record_size > 0 && f.at >= 0 ? "record " + std::to_string(f.at / f.record_size + 1) + " of " : "";
      return {record + named + " stayed locked by another program while Varnek waited for it",
              "another program holds it (a PCBoard node does while its caller is on): make the change again once "
              "it has let go"};
    }
    case kSharingViolation: return {named + " is held open by another program that shares it with nobody",
                                    "try again once that program has closed it"};
    case kTooManyOpenFiles: return {named + " cannot be opened: too many files are open (" + Why(f) + ")",
                                    "close other programs, or raise this user's limit of open files"};
    case kBadNumber: return {named + " holds text where Varnek reads a number", "mend that line of the file"};
    default: break;
  }
  if (NotFound(f.error)) {
    std::string what = named + " was not found";
    if (!f.reason.empty() || f.error == kPathNotFound) what += " (" + Why(f) + ")";
    return {what, "check the path, then start Varnek again"};
  }
  if (f.error == kAccessDenied) {
    // Refused by Varnek itself: the file was written to under every copy.
    if (f.operation == FileOperation::Replace && f.reason.empty())
      return {named + " kept changing while Varnek copied it to delete a record: another program writes into it",
              "the record was not deleted: try again when the board is quieter"};
    if (Writes(f))
      return {"Varnek needs to write the board's files, and " + named + " cannot be " + Verb(f.operation) + " (" +
                  Why(f) + ")",
              kWriteAccess};
    return {named + " cannot be opened for reading (" + Why(f) + ")", "give this user read access to it"};
  }
  return {named + " cannot be used (" + Why(f) + ", DOS error " + std::to_string(f.error) + ")", ""};
}

// The role of the file a refusal is about, as the SysOp knows it.
std::string_view RoleOf(Refusal refusal) {
  switch (refusal) {
    case Refusal::kPcboardDatNotFound: return "the PCBoard configuration";
    case Refusal::kUserFileNotFound: return "the PCBoard user file";
    case Refusal::kFormConfigNotFound: return "the Maravind configuration";
    case Refusal::kTemplateNotFound: return "the form template";
    default: break;
  }
  return {};
}

// A configured path that proved wrong: VARNEK.CNF goes with it, unless the
// path is right and only the drive's mapping is missing.
Words PathRefused(const RunEnd& end, Refusal refusal) {
  const std::string_view role = RoleOf(refusal);
  Words w;
  if (end.subject.empty())
    return {std::string(role) + " is named nowhere: line 29 of PCBOARD.DAT is empty",
            "name the user file on line 29 of PCBOARD.DAT; " + std::string(kAsksAgain)};
  if (end.cause) {
    w = Describe(*end.cause, role);
  } else {
    w.what = Role(role, Named(end.subject, end.subject_path)) + " was not found";
    w.advice = "check the path";
  }
  const bool not_found = !end.cause || (NotFound(end.cause->error) && end.cause->kind == FileKind::Missing &&
                                         end.cause->unmapped_drive == 0);
  if (refusal == Refusal::kTemplateNotFound) {
    if (not_found) w.advice = "put the template there, or name another in the Maravind configuration";
  } else if (end.cause && end.cause->unmapped_drive != 0) {
    w.advice += "; VARNEK.CNF was kept";
  } else if (not_found) {
    w.advice = kAsksAgain;
  } else {
    w.advice += "; " + std::string(kAsksAgain);
  }
  return w;
}

Words Refused(const RunEnd& end) {
  const auto refusal = static_cast<Refusal>(end.refusal);
  const std::string named = Named(end.subject, end.subject_path);
  switch (refusal) {
    case Refusal::kNoRecords:
      if (end.cause && end.cause->kind == FileKind::Regular && end.cause->error == kAccessDenied) {
        Words w = Describe(*end.cause, "");
        w.what += ": its records were not read";
        return w;
      }
      if (end.cause && !NotFound(end.cause->error)) return Describe(*end.cause, "");
      return {named + " is not there", "start Varnek in the board's directory, where RECORDS.DAT is kept"};
    case Refusal::kNoRecordsYet: return {named + " is empty: it holds no record yet", ""};
    case Refusal::kPcboardDatNotFound:
    case Refusal::kUserFileNotFound:
    case Refusal::kFormConfigNotFound:
    case Refusal::kTemplateNotFound: return PathRefused(end, refusal);
    case Refusal::kTooManyRecords:
      return {named + " holds more records than Varnek numbers (" + std::to_string(kMostRecords) + ")",
              "`varnek export` reads them all; nothing was changed"};
    case Refusal::kSpecialFile:
      return {named + " " + std::string(NotARegularFile(end.subject_kind)) +
                  ": Varnek opens only regular files, which cannot keep it waiting",
              "put the board's file there; nothing was erased"};
    case Refusal::kAlreadyRunning:
      return {"another Varnek is running in " + end.subject_path + ": this one ended before it touched a file",
              "end the other run first (two runs would rewrite the same files)"};
    case Refusal::kCannotLock: {
      std::string what = "Varnek cannot lock " + end.subject_path + " against a second run";
      if (end.cause && !end.cause->reason.empty()) what += " (" + end.cause->reason + ")";
      return {what, "Varnek needs to read the directory, or to write VARNEK.LCK in it: give this user that access"};
    }
  }
  return {};
}

std::string Hex4(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex(4, '0');
  for (std::size_t i = 4; i-- > 0; value = static_cast<std::uint16_t>(value >> 4)) hex[i] = kDigits[value & 0xF];
  return hex;
}

// The place as the report gives it: "586B:0053".
std::string Place(const RunEnd& end) { return Hex4(end.segment) + ":" + Hex4(end.offset); }

// The code as the report gives it: its low byte, three digits.
std::string ErrorNumber(std::uint16_t code) {
  std::string number = std::to_string(code & 0xFFu);
  return std::string(3 - number.size(), '0') + number;
}

// The line as it may go to a terminal: a name from VARNEK.CNF or the disk
// may hold any bytes, and a control code among them (an escape sequence, a
// line end) would act on the terminal or forge a line. Control codes (C0,
// DEL, C1) and bytes that are no UTF-8 are written as \xNN.
std::string Printable(std::string_view line) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(line.size());
  auto escape = [&](unsigned char byte) {
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  };
  for (std::size_t i = 0; i < line.size();) {
    const auto lead = static_cast<unsigned char>(line[i]);
    if (lead < 0x20 || lead == 0x7F) {
      escape(lead);
      ++i;
      continue;
    }
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // A whole UTF-8 sequence of the shortest form, and no C1 control.
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    bool whole = length > 0 && lead < 0xF5 && i + length <= line.size();
    char32_t code = whole ? lead & (0x7F >> length) : 0;
    for (std::size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(line[i + k]);
      whole = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    whole = whole && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) && code > 0x9F;
    if (!whole) {
      escape(lead);
      ++i;
      continue;
    }
    out.append(line.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace

std::string PartialRecordText(std::string_view name, std::int64_t part, std::int64_t record_size,
                              std::int64_t records) {
  return std::string(name) + " ends in a partial record (" + std::to_string(part) + " of " +
         std::to_string(record_size) + " bytes) after record " + std::to_string(records);
}

std::vector<std::string> StopLines(const RunEnd& end) {
  const std::string prefix = "varnek: ";
  Words w;
  switch (end.kind) {
    case RunEnd::Kind::Returned:
    case RunEnd::Kind::Halted: return {};
    case RunEnd::Kind::Refused: w = Refused(end); break;
    case RunEnd::Kind::RunError: {
      const std::string place = Place(end);
      const std::string stop = "run-time error " + ErrorNumber(end.error) + " at " + place + ": ";
      if (end.cause) {
        w = Describe(*end.cause, "");
      } else {
        w.what = Meaning(end.error);
      }
      w.what = stop + w.what;
      if (w.advice.empty()) w.advice = "`varnek --where " + place + "` names the place in Varnek's source";
      break;
    }
  }
  if (w.what.empty()) return {};  // a refusal of no number known here
  std::vector<std::string> lines{Printable(prefix + w.what)};
  if (!w.advice.empty()) lines.push_back(Printable(prefix + w.advice));
  return lines;
}

}  // namespace varnek
