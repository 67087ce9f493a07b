#include "export/export.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "export/export_rows.h"
#include "export/export_text.h"
#include "export/question_names.h"
#include "export/standard_streams.h"
#include "export/user_index.h"
#include "frame/form_set_config.h"
#include "frame/startup.h"
#include "records/form_record.h"
#include "records/move_down.h"
#include "run/config.h"
#include "run/program.h"
#include "view/user_record.h"

namespace varnek {

namespace {

constexpr std::uint8_t kReadAccess = 0;
constexpr std::uint8_t kDirectoryEntry = 0x10;
constexpr std::uint16_t kFileNotFound = 2;
constexpr std::uint16_t kBadNumber = 106;
constexpr std::uint16_t kTemplateRead = 4096;

class Exporter {
 public:
  Exporter(platform::Pc& pc, const ExportArgs& args, platform::TextFile& error)
      : pc_(pc), args_(args), error_(error), program_(pc), out_(pc), users_(program_.dos) {
    // The layer's diagnostic line goes to standard error, as every message.
    program_.dos.DiagOutput = &error_;
    program_.dos.ReadRetryCount();
  }

  [[noreturn]] void Run();

 private:
  std::string Shown(std::string_view cp437) const { return "\"" + text_.Utf8(cp437) + "\""; }
  const std::string& Where() const { return pc_.CurrentDirectory(); }
  // Why the layer's last open failed.
  std::string OpenFailure() const {
    if (program_.dos.DosRegs.ax == kFileNotFound) return "was not found";
    return "cannot be opened (DOS error " + std::to_string(program_.dos.LastDosError) + ")";
  }
  void Warn(std::string_view message) { SayError(pc_, error_, message); }
  // Why the file of that name cannot be read as a board's file (a FIFO, a
  // device: its open or its reads could wait for ever); empty when it can.
  std::string NotRegular(std::string_view name) { return std::string(NotARegularFile(pc_.KindOf(name))); }
  // Fails the export when `name`, said as `what`, is there but no regular file.
  void CheckRegular(const std::string& what, std::string_view name) {
    const std::string why = NotRegular(name);
    if (!why.empty()) Fail(what + " " + why);
  }
  // What was gathered goes out, the message is said, and the run ends with 1.
  [[noreturn]] void Fail(std::string_view message) {
    if (!out_.Write()) WriteFailed();
    SayError(pc_, error_, message);
    pc_.Halt(1);
  }
  [[noreturn]] void WriteFailed() {
    SayError(pc_, error_, "writing the output failed (DOS error " + std::to_string(out_.error()) + ")");
    pc_.Halt(1);
  }

  void CheckRecords();
  std::int16_t OpenRecords();
  void ReadProgramConfig();
  void ReadEncryption();
  void ReadFormSet();
  void OpenUsers();
  std::vector<std::string> ReadQuestions(int form);
  ExportLayout Layout();
  [[noreturn]] void Stream(const ExportLayout& layout);

  platform::Pc& pc_;
  const ExportArgs& args_;
  platform::TextFile& error_;
  Program program_;
  StandardOutput out_;
  UserIndex users_;
  Cp437Text text_;
};

void Exporter::CheckRecords() {
  CheckRegular(std::string(kRecordFile) + " in " + Where(), kRecordFile);
  if (!program_.dos.DosFileExists(kRecordFile)) Fail(std::string("no ") + kRecordFile + " in " + Where());
  // In the middle of a deletion in the file itself a record stands twice:
  // the export waits for Varnek to finish it (the next start does).
  if (program_.dos.DosFileExists(kMoveJournal))
    Fail(std::string(kRecordFile) + " in " + Where() + " is in the middle of a deletion (" + kMoveJournal +
         " is there); start varnek there to finish it, then export");
}

std::int16_t Exporter::OpenRecords() {
  const std::int16_t handle = program_.dos.DosOpen(kRecordFile, kReadAccess);
  if (handle < 0 && program_.dos.DosRegs.ax == kFileNotFound) Fail(std::string("no ") + kRecordFile + " in " + Where());
  if (handle < 0) Fail(std::string(kRecordFile) + " " + OpenFailure());
  return handle;
}

// VARNEK.CNF as Varnek wrote it on its first run; without it the paths are
// not known, and asking for them is the interactive program's business.
void Exporter::ReadProgramConfig() {
  fileshare::DosLayer& dos = program_.dos;
  CheckRegular(std::string(kVarnekCnf) + " in " + Where(), kVarnekCnf);
  const std::int16_t handle = dos.DosOpen(kVarnekCnf, kReadAccess);
  if (handle < 0 && dos.DosRegs.ax == kFileNotFound)
    Fail(std::string("no ") + kVarnekCnf + " in " + Where() +
         ": start Varnek once in this directory to set the paths");
  if (handle < 0) Fail(std::string(kVarnekCnf) + " " + OpenFailure());
  const std::int32_t got = dos.DosRead(handle, &program_.config, sizeof(ProgramConfig));
  dos.DosClose(handle);
  if (got < 0) Fail(std::string("reading ") + kVarnekCnf + " failed");
  if (got != static_cast<std::int32_t>(sizeof(ProgramConfig)))
    Fail(std::string(kVarnekCnf) + " is damaged: it holds " + std::to_string(got) + " of its " +
         std::to_string(sizeof(ProgramConfig)) + " bytes");
}

// Whether the user file is encrypted, from PCBOARD.DAT: without it the
// export cannot tell PCBoard's cipher from a caller's text.
void Exporter::ReadEncryption() {
  const ProgramConfig& config = program_.config;
  const std::string what =
      "the PCBoard configuration " + Shown(config.PcboardDatPath.view()) + " named in VARNEK.CNF ";
  if (!SharedFileFound(program_, config.PcboardDatPath.view())) Fail(what + "was not found");
  program_.users_encrypted = UserFileEncrypted(program_, config);
  const std::uint16_t result = pc_.IOResult();
  if (result != 0) Fail(what + "cannot be read (error " + std::to_string(result) + ")");
}

// The Maravind configuration, every form's lines read whether or not its
// template is there: a missing template only costs that form its names.
void Exporter::ReadFormSet() {
  const platform::String& path = program_.config.FormConfigPath;
  CheckRegular("the Maravind configuration " + Shown(path.view()) + " named in VARNEK.CNF", path.view());
  ReadFormSetLines(program_, path, program_.form_set, [](int, const FormEntry&) { return true; });
  const std::uint16_t result = pc_.IOResult();
  if (result == 0) return;
  const std::string what = "the Maravind configuration " + Shown(path.view()) + " named in VARNEK.CNF ";
  if (result == kFileNotFound) Fail(what + "was not found");
  if (result == kBadNumber) Fail(what + "is not one: line 2 or 6 does not hold a number");
  Fail(what + "cannot be read (error " + std::to_string(result) + ")");
}

void Exporter::OpenUsers() {
  const platform::String& path = program_.config.UserFilePath;
  const std::string what = "the PCBoard user file " + Shown(path.view()) + " named in VARNEK.CNF ";
  CheckRegular(what.substr(0, what.size() - 1), path.view());
  if (!users_.Open(path.view())) {
    if (program_.dos.DosRegs.ax == kFileNotFound) Fail(what + "was not found");
    Fail(what + "cannot be read (DOS error " + std::to_string(program_.dos.LastDosError) + ")");
  }
  if (users_.PartialBytes() > 0)
    Warn(what + "ends in a partial record (" + std::to_string(users_.PartialBytes()) +
         " bytes), which is left out of the lookup");
}

// The questions of form i's template; none when it cannot be read.
std::vector<std::string> Exporter::ReadQuestions(int form) {
  fileshare::DosLayer& dos = program_.dos;
  const platform::String& path = program_.form_set.Forms[static_cast<std::size_t>(form - 1)].TemplatePath;
  const std::string fallback = ": its answers are named form" + std::to_string(form) + "_answer<K>";
  if (const std::string why = NotRegular(path.view()); !why.empty()) {
    Warn("the template of form " + std::to_string(form) + ", " + Shown(path.view()) + ", " + why + fallback);
    return {};
  }
  const std::int16_t handle = dos.DosOpen(path.view(), kReadAccess);
  if (handle < 0) {
    Warn("the template of form " + std::to_string(form) + ", " + Shown(path.view()) + ", " + OpenFailure() +
         fallback);
    return {};
  }
  QuestionReader reader;
  char block[kTemplateRead];
  std::int32_t got = 0;
  while (!reader.Done() && (got = dos.DosRead(handle, block, sizeof block)) > 0)
    reader.Feed({block, static_cast<std::size_t>(got)});
  dos.DosClose(handle);
  if (got < 0) {
    Warn("the template of form " + std::to_string(form) + ", " + Shown(path.view()) + ", cannot be read" +
         fallback);
    return {};
  }
  std::vector<std::string> questions;
  for (const std::string& question : reader.Questions()) questions.push_back(text_.Utf8(question));
  return questions;
}

ExportLayout Exporter::Layout() {
  const int forms = program_.form_set.FormCount;
  std::array<std::vector<std::string>, kFormsPerRecord> questions;
  if (!args_.raw_names)
    for (int form = 1; form <= forms; ++form) questions[static_cast<std::size_t>(form - 1)] = ReadQuestions(form);
  // Reserved whether or not the passwords are asked for, so that a column
  // keeps its name either way.
  ExportLayout layout = MakeLayout(args_.format, args_.with_passwords, forms,
                                   AnswerColumnNames(questions, forms, FixedColumnNames(true)));
  layout.users_encrypted = program_.users_encrypted;
  return layout;
}

// Two records a read: a DOS read takes at most 65535 bytes.
void Exporter::Stream(const ExportLayout& layout) {
  fileshare::DosLayer& dos = program_.dos;
  const std::int16_t records = OpenRecords();
  std::array<FormRecord, 2> block;
  auto* bytes = reinterpret_cast<char*>(block.data());
  UserRecord user;
  std::string scratch;
  AppendHeader(out_.text(), layout);
  std::int32_t exported = 0;
  std::size_t held = 0;  // bytes of a record that a short read left begun
  for (;;) {
    dos.SetDosName(kRecordFile);  // the lookups name the user file
    const std::int32_t got = dos.DosRead(records, bytes + held, static_cast<std::uint16_t>(sizeof block - held));
    if (got < 0) Fail("reading RECORDS.DAT failed after record " + std::to_string(exported));
    if (got == 0) break;
    const std::size_t have = held + static_cast<std::size_t>(got);
    const std::size_t whole = have / kFormRecordSize;
    for (std::size_t i = 0; i < whole; ++i) {
      const FormRecord& record = block[i];
      const UserIndex::Lookup lookup = users_.Find(record, user);
      if (lookup == UserIndex::Lookup::Failed)
        Fail("reading the PCBoard user file failed at record " + std::to_string(exported + 1));
      const bool found = lookup == UserIndex::Lookup::Found;
      AppendRecord(out_.text(), layout, text_, ++exported, record, found ? &user : nullptr, scratch);
      if (!out_.WriteWhenFull()) WriteFailed();
    }
    held = have - whole * kFormRecordSize;
    std::memmove(bytes, bytes + whole * kFormRecordSize, held);
  }
  dos.DosClose(records);
  if (held > 0)
    Fail("RECORDS.DAT ends in a partial record (" + std::to_string(held) + " of " +
         std::to_string(kFormRecordSize) + " bytes) after record " + std::to_string(exported) +
         ": the output ends with record " + std::to_string(exported));
  if (!out_.Write()) WriteFailed();
  pc_.Halt(0);
}

void Exporter::Run() {
  if (pc_.FindFirst(".", kDirectoryEntry) != 0) Fail("there is no directory " + Where());
  CheckRecords();
  ReadProgramConfig();
  ReadEncryption();
  ReadFormSet();
  OpenUsers();
  Stream(Layout());
}

}  // namespace

void ExportBoard(platform::Pc& pc, const ExportArgs& args) {
  // Nothing stops the run on its own: every failure is looked at here and
  // said on standard error.
  pc.SetIoChecking(false);
  platform::TextFile error;
  AssignStandardError(pc, error);
  if (args.help) {
    StandardOutput out(pc);
    out.text() = kExportUsage;
    pc.Halt(out.Write() ? 0 : 1);
  }
  if (!args.error.empty()) {
    SayError(pc, error, args.error);
    pc.Write(error, kExportUsage);
    pc.Halt(2);
  }
  Exporter(pc, args, error).Run();
}

int RunExportCommand(platform::Host& host, platform::RunOptions options,
                     std::span<const std::string_view> args, std::vector<std::string>* warnings) {
  const ExportArgs parsed = ParseExportArgs(args);
  if (parsed.directory) options.directory = *parsed.directory;
  platform::Pc pc(host, std::move(options));
  const int exit_code = pc.Run([&](platform::Pc& p) { ExportBoard(p, parsed); });
  if (warnings != nullptr) *warnings = pc.Warnings();
  return exit_code;
}

}  // namespace varnek
