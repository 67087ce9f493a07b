#include "frame/startup.h"

#include <string>

#include "fileshare/shared_text.h"
#include "frame/form_set_config.h"
#include "messages/messages.h"
#include "records/form_record.h"
#include "records/move_down.h"
#include "records/trash.h"

namespace varnek {

using platform::File;
using platform::String;

bool FileExists(platform::Pc& pc, std::string_view name) {
  String copy = name;
  File f;
  bool checking = pc.IoChecking();
  pc.SetIoChecking(false);
  pc.Assign(f, copy.view());
  pc.Reset(f, 128);  // the default open mode: read and write
  pc.Close(f);
  pc.SetIoChecking(checking);
  // Opening an empty name would open standard input and succeed.
  return pc.IOResult() == 0 && !copy.empty();
}

void StopAtSpecialFile(platform::Pc& pc, std::string_view what, std::string_view name) {
  const platform::FileKind kind = pc.KindOf(name);
  if (kind == platform::FileKind::Directory || NotARegularFile(kind).empty()) return;
  Refuse(pc, Refusal::kSpecialFile, name, SpecialFileLine(what, name, kind));
}

String ReadNthLine(platform::Pc& pc, fileshare::DosLayer& dos, std::string_view path, std::int16_t n) {
  platform::TextFile t;
  fileshare::AssignShared(dos, t, path);
  pc.Reset(t);
  String line;
  for (std::int16_t i = 1; i <= n; ++i) {
    pc.Read(t, line);
    pc.ReadLn(t);
  }
  pc.Close(t);
  return line;
}

bool SharedFileFound(platform::Pc& pc, fileshare::DosLayer& dos, std::string_view name) {
  constexpr std::uint8_t kFilesOnly = 0;  // find-first's attributes: no directories
  if (!dos.SetDosName(name)) return false;  // the name the driver's open would use
  return pc.FindFirst(dos.DosName(), kFilesOnly) == 0;
}

bool UserFileEncrypted(platform::Pc& pc, fileshare::DosLayer& dos, std::string_view pcboard_dat) {
  constexpr std::string_view kYes = "-1";  // PCBSetup's yes
  return ReadNthLine(pc, dos, pcboard_dat, kEncryptUsersLine).view() == kYes;
}

namespace {

// A path in VARNEK.CNF proved wrong: VARNEK.CNF is erased, so that the next
// start asks again. A path on a drive the environment does not map is not
// shown wrong, and VARNEK.CNF stays.
[[noreturn]] void StopAndForgetPaths(platform::Pc& pc, File& cnf, Refusal refusal, std::string_view name) {
  SayRefusal(pc, RefusalLine(refusal));
  if (pc.UnmappedDrive(name) == 0) pc.Erase(cnf);
  EndRefused(pc, refusal, name);
}

// The first run: the SysOp names PCBOARD.DAT and the Maravind configuration;
// the user file is line 29 of PCBOARD.DAT. VARNEK.CNF is written through a
// temporary file that takes its name once it is whole on disk: a failed write
// leaves no VARNEK.CNF (or the old one), never a short one.
void AskForPaths(platform::Pc& pc, fileshare::DosLayer& dos, ProgramConfig& config) {
  pc.WriteLn("Enter the path, including filename, to your Pcboard.Dat file:");
  pc.Write("> ");
  pc.ReadLn(config.PcboardDatPath);
  pc.WriteLn("Enter the path to the Maravind config file:");
  pc.Write("> ");
  pc.ReadLn(config.FormConfigPath);
  StopAtSpecialFile(pc, "Pcboard.Dat file", config.PcboardDatPath.view());
  config.UserFilePath = ReadNthLine(pc, dos, config.PcboardDatPath.view(), kUserFileLine);
  File temp;
  pc.Assign(temp, kChangeTempFile);
  pc.RewriteScratch(temp, sizeof(ProgramConfig));
  pc.Write(temp, &config);
  pc.Commit(temp);
  pc.Close(temp);
  pc.ReplaceFile(temp, kVarnekCnf);
}

}  // namespace

void StartUp(Program& program) {
  platform::Pc& pc = program.pc;
  pc.ClrScr();
  // A deletion in the file itself that a crash or a power loss cut off is
  // finished before anything else reads RECORDS.DAT.
  FinishCutDeletion(pc);
  // Records a crash caught between the trash and their deletion: kept
  // where the deletion was made, dropped where it was not.
  SettleTrash(pc);
  // Each file is looked at before it is opened: a special file in its place
  // ends the start, and erases nothing.
  StopAtSpecialFile(pc, "", kRecordsDat);
  // A RECORDS.DAT without a single byte holds no record to work on either.
  if (!FileExists(pc, kRecordsDat)) Refuse(pc, Refusal::kNoRecords, kRecordsDat);
  if (RecordFileEmpty(pc)) Refuse(pc, Refusal::kNoRecordsYet, kRecordsDat);

  File cnf;
  pc.Assign(cnf, kVarnekCnf);
  StopAtSpecialFile(pc, "", kVarnekCnf);
  if (FileExists(pc, kVarnekCnf)) {
    pc.Reset(cnf, sizeof(ProgramConfig));
    pc.Read(cnf, &program.config);
    pc.Close(cnf);
  } else {
    AskForPaths(pc, program.dos, program.config);
  }

  // Without PCBOARD.DAT nobody knows whether the user file is encrypted, and
  // a guess either way could put plain text where PCBoard expects its cipher
  // (or hide a plain board's fields and refuse its edits with no reason).
  const ProgramConfig& config = program.config;
  StopAtSpecialFile(pc, "Pcboard.Dat file", config.PcboardDatPath.view());
  if (!SharedFileFound(pc, program.dos, config.PcboardDatPath.view()))
    StopAndForgetPaths(pc, cnf, Refusal::kPcboardDatNotFound, config.PcboardDatPath.view());
  program.users_encrypted = UserFileEncrypted(pc, program.dos, config.PcboardDatPath.view());
  // A path that proves wrong erases VARNEK.CNF, so the next start asks again.
  StopAtSpecialFile(pc, "Pcboard User file", config.UserFilePath.view());
  if (!FileExists(pc, config.UserFilePath.view()))
    StopAndForgetPaths(pc, cnf, Refusal::kUserFileNotFound, config.UserFilePath.view());
  StopAtSpecialFile(pc, "Config file for Maravind", config.FormConfigPath.view());
  if (!FileExists(pc, config.FormConfigPath.view()))
    StopAndForgetPaths(pc, cnf, Refusal::kFormConfigNotFound, config.FormConfigPath.view());
  ReadFormSetConfig(pc, program.dos, config.FormConfigPath, program.form_set);
}

}  // namespace varnek
