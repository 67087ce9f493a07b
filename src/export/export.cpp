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
#include "messages/messages.h"
#include "platform/dos/dos_errors.h"
#include "records/form_record.h"
#include "records/move_down.h"
#include "run/config.h"
#include "run/program.h"
#include "view/user_record.h"

namespace varnek {

namespace {

namespace words = export_words;

constexpr std::uint8_t kReadAccess = 0;
constexpr std::uint8_t kDirectoryEntry = 0x10;
using platform::doserr::kFileNotFound;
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
    return words::OpenFailure(program_.dos.DosRegs.ax == kFileNotFound ? kFileNotFound : program_.dos.LastDosError,
                              pc_.LastFailure());
  }
  void Warn(std::string_view message) { SayError(pc_, error_, message); }
  // The DOS error behind a failed text read through the layer: the layer
  // gives up with its own 65535 once it has reported the DOS error.
  std::uint16_t LayerError(std::uint16_t result) const {
    return result == fileshare::DosLayer::kFailed ? program_.dos.LastDosError : result;
  }
  // Why the file of that name cannot be read as a board's file (a FIFO, a
  // device: its open or its reads could wait for ever); empty when it can.
  std::string NotRegular(std::string_view name) { return std::string(NotARegularFile(pc_.KindOf(name))); }
  // Fails the export when `name`, said as `what`, is there but no regular file.
  void CheckRegular(const std::string& what, std::string_view name) {
    const platform::FileKind kind = pc_.KindOf(name);
    if (!NotARegularFile(kind).empty()) Fail(words::NotRegular(what, kind));
  }
  // What was gathered goes out, the message is said, and the run ends with 1.
  [[noreturn]] void Fail(std::string_view message) {
    if (!out_.Write()) WriteFailed();
    SayError(pc_, error_, message);
    pc_.Halt(kExitFailed);
  }
  [[noreturn]] void WriteFailed() {
    SayError(pc_, error_, words::WritingFailed(out_.error()));
    pc_.Halt(kExitFailed);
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
  CheckRegular(words::InDirectory(kRecordFile, Where()), kRecordFile);
  if (!program_.dos.DosFileExists(kRecordFile)) Fail(words::NoFile(kRecordFile, Where()));
  // In the middle of a deletion in the file itself a record stands twice:
  // the export waits for Varnek to finish it (the next start does).
  if (program_.dos.DosFileExists(kMoveJournal)) Fail(words::MidDeletion(kRecordFile, Where(), kMoveJournal));
}

std::int16_t Exporter::OpenRecords() {
  const std::int16_t handle = program_.dos.DosOpen(kRecordFile, kReadAccess);
  if (handle < 0 && program_.dos.DosRegs.ax == kFileNotFound) Fail(words::NoFile(kRecordFile, Where()));
  if (handle < 0) Fail(std::string(kRecordFile) + " " + OpenFailure());
  return handle;
}

// VARNEK.CNF as Varnek wrote it on its first run; without it the paths are
// not known, and asking for them is the interactive program's business.
void Exporter::ReadProgramConfig() {
  fileshare::DosLayer& dos = program_.dos;
  CheckRegular(words::InDirectory(kVarnekCnf, Where()), kVarnekCnf);
  const std::int16_t handle = dos.DosOpen(kVarnekCnf, kReadAccess);
  if (handle < 0 && dos.DosRegs.ax == kFileNotFound) Fail(words::NoVarnekCnf(kVarnekCnf, Where()));
  if (handle < 0) Fail(std::string(kVarnekCnf) + " " + OpenFailure());
  const std::int32_t got = dos.DosRead(handle, &program_.config, sizeof(ProgramConfig));
  dos.DosClose(handle);
  if (got < 0) Fail(words::ReadingFailed(kVarnekCnf));
  if (got != static_cast<std::int32_t>(sizeof(ProgramConfig)))
    Fail(words::Damaged(kVarnekCnf, got, sizeof(ProgramConfig)));
}

// Whether the user file is encrypted, from PCBOARD.DAT: without it the
// export cannot tell PCBoard's cipher from a caller's text.
void Exporter::ReadEncryption() {
  const ProgramConfig& config = program_.config;
  const std::string what = words::NamedInCnf("the PCBoard configuration", Shown(config.PcboardDatPath.view()));
  if (!SharedFileFound(pc_, program_.dos, config.PcboardDatPath.view())) Fail(words::WasNotFound(what));
  program_.users_encrypted = UserFileEncrypted(pc_, program_.dos, config.PcboardDatPath.view());
  const std::uint16_t result = pc_.IOResult();
  if (result != 0) Fail(words::CannotBeRead(what, LayerError(result), pc_.LastFailure()));
}

// The Maravind configuration, every form's lines read whether or not its
// template is there: a missing template only costs that form its names.
void Exporter::ReadFormSet() {
  const platform::String& path = program_.config.FormConfigPath;
  const std::string what = words::NamedInCnf("the Maravind configuration", Shown(path.view()));
  CheckRegular(what, path.view());
  ReadFormSetLines(pc_, program_.dos, path, program_.form_set, [](int, const FormEntry&) { return true; });
  const std::uint16_t result = pc_.IOResult();
  if (result == 0) return;
  if (result == kFileNotFound) Fail(words::WasNotFound(what));
  if (result == kBadNumber) Fail(words::NotAFormConfig(what));
  Fail(words::CannotBeRead(what, LayerError(result), pc_.LastFailure()));
}

void Exporter::OpenUsers() {
  const platform::String& path = program_.config.UserFilePath;
  const std::string what = words::NamedInCnf("the PCBoard user file", Shown(path.view()));
  CheckRegular(what, path.view());
  if (!users_.Open(path.view())) {
    if (program_.dos.DosRegs.ax == kFileNotFound) Fail(words::WasNotFound(what));
    Fail(words::CannotBeRead(what, program_.dos.LastDosError, pc_.LastFailure()));
  }
  if (users_.PartialBytes() > 0) Warn(words::UserFilePartial(what, users_.PartialBytes()));
}

// The questions of form i's template; none when it cannot be read.
std::vector<std::string> Exporter::ReadQuestions(int form) {
  fileshare::DosLayer& dos = program_.dos;
  const platform::String& path = program_.form_set.Forms[static_cast<std::size_t>(form - 1)].TemplatePath;
  if (const std::string why = NotRegular(path.view()); !why.empty()) {
    Warn(words::TemplateLeftOut(form, Shown(path.view()), why));
    return {};
  }
  const std::int16_t handle = dos.DosOpen(path.view(), kReadAccess);
  if (handle < 0) {
    Warn(words::TemplateLeftOut(form, Shown(path.view()), OpenFailure()));
    return {};
  }
  QuestionReader reader;
  char block[kTemplateRead];
  std::int32_t got = 0;
  while (!reader.Done() && (got = dos.DosRead(handle, block, sizeof block)) > 0)
    reader.Feed({block, static_cast<std::size_t>(got)});
  dos.DosClose(handle);
  if (got < 0) {
    Warn(words::TemplateLeftOut(form, Shown(path.view()), words::TemplateUnreadable()));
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
    if (got < 0) Fail(words::ReadingRecordsFailedAfter(exported));
    if (got == 0) break;
    const std::size_t have = held + static_cast<std::size_t>(got);
    const std::size_t whole = have / kFormRecordSize;
    for (std::size_t i = 0; i < whole; ++i) {
      const FormRecord& record = block[i];
      const UserIndex::Lookup lookup = users_.Find(record, user);
      if (lookup == UserIndex::Lookup::Failed)
        Fail(words::ReadingUsersFailedAt(exported + 1));
      const bool found = lookup == UserIndex::Lookup::Found;
      AppendRecord(out_.text(), layout, text_, ++exported, record, found ? &user : nullptr, scratch);
      if (!out_.WriteWhenFull()) WriteFailed();
    }
    held = have - whole * kFormRecordSize;
    std::memmove(bytes, bytes + whole * kFormRecordSize, held);
  }
  dos.DosClose(records);
  if (held > 0) Fail(words::RecordsEndInAPart(kRecordFile, static_cast<std::int64_t>(held), kFormRecordSize, exported));
  if (!out_.Write()) WriteFailed();
  pc_.Halt(kExitInOrder);
}

void Exporter::Run() {
  if (pc_.FindFirst(".", kDirectoryEntry) != 0) Fail(words::NoDirectory(Where()));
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
    pc.Halt(out.Write() ? kExitInOrder : kExitFailed);
  }
  if (!args.error.empty()) {
    SayError(pc, error, args.error);
    pc.Write(error, kExportUsage);
    pc.Halt(kExitWrongUse);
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
