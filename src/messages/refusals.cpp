// The refusals' lines on the screen, and the end of a refused run.
#include "messages/messages.h"

namespace varnek {

std::string RefusalLine(Refusal refusal) {
  switch (refusal) {
    case Refusal::kNoRecords:
    case Refusal::kNoRecordsYet: return "No records found!";
    case Refusal::kPcboardDatNotFound: return "Pcboard.Dat file not found!";
    case Refusal::kUserFileNotFound: return "Pcboard User file not found!";
    case Refusal::kFormConfigNotFound: return "Config file for Maravind not found!";
    case Refusal::kTooManyRecords: return "Too many records in RECORDS.DAT (more than 32767)!";
    case Refusal::kAlreadyRunning: return "Varnek is already running in this directory.";
    case Refusal::kCannotLock: return "Varnek cannot lock this directory against a second run!";
    case Refusal::kTemplateNotFound:
    case Refusal::kSpecialFile: break;  // their lines name the file
  }
  return {};
}

std::string TemplateNotFoundLine(int form) { return "Maravind number " + std::to_string(form) + " not found!"; }

std::string_view NotARegularFile(platform::FileKind kind) {
  using platform::FileKind;
  switch (kind) {
    case FileKind::Missing:
    case FileKind::Regular: return {};
    case FileKind::Directory: return "is a directory, not a regular file";
    case FileKind::Fifo: return "is a FIFO, not a regular file";
    case FileKind::Socket: return "is a socket, not a regular file";
    case FileKind::Device: return "is a device, not a regular file";
    case FileKind::Other: break;
  }
  return "is not a regular file";
}

std::string SpecialFileLine(std::string_view what, std::string_view name, platform::FileKind kind) {
  std::string line(what);
  if (!line.empty()) line += ' ';
  line.append(name).append(" ").append(NotARegularFile(kind)).append("!");
  return line;
}

void SayRefusal(platform::Pc& pc, std::string_view line) { pc.WriteLn(line); }

void EndRefused(platform::Pc& pc, Refusal refusal, std::string_view subject) {
  pc.Refuse(static_cast<int>(refusal), subject, kExitInOrder);
}

void Refuse(platform::Pc& pc, Refusal refusal, std::string_view subject, std::string_view line) {
  SayRefusal(pc, line);
  EndRefused(pc, refusal, subject);
}

void Refuse(platform::Pc& pc, Refusal refusal, std::string_view subject) {
  Refuse(pc, refusal, subject, RefusalLine(refusal));
}

}  // namespace varnek
