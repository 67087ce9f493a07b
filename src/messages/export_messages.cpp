// The messages of `varnek export`.
#include "messages/messages.h"

#include "platform/dos/dos_errors.h"

namespace varnek::export_words {

namespace {

// "DOS error 5: Permission denied": the code, and the system's words where
// the run's last failure has them for it.
std::string DosError(std::uint16_t error, const platform::FileFailure& failure) {
  std::string text = "DOS error " + std::to_string(error);
  if (failure.error == error && !failure.reason.empty()) text += ": " + failure.reason;
  return text;
}

}  // namespace

std::string NoDirectory(std::string_view directory) { return "there is no directory " + std::string(directory); }

std::string InDirectory(std::string_view file, std::string_view directory) {
  return std::string(file) + " in " + std::string(directory);
}

std::string NamedInCnf(std::string_view what, std::string_view shown) {
  return std::string(what) + " " + std::string(shown) + " named in VARNEK.CNF";
}

std::string NotRegular(std::string_view what, platform::FileKind kind) {
  return std::string(what) + " " + std::string(NotARegularFile(kind));
}

std::string NoFile(std::string_view file, std::string_view directory) {
  return "no " + InDirectory(file, directory);
}

std::string MidDeletion(std::string_view records, std::string_view directory, std::string_view journal) {
  return InDirectory(records, directory) + " is in the middle of a deletion (" + std::string(journal) +
         " is there); start varnek there to finish it, then export";
}

std::string NoVarnekCnf(std::string_view cnf, std::string_view directory) {
  return NoFile(cnf, directory) + ": start Varnek once in this directory to set the paths";
}

std::string OpenFailure(std::uint16_t error, const platform::FileFailure& failure) {
  if (error == platform::doserr::kFileNotFound) return "was not found";
  return "cannot be opened (" + DosError(error, failure) + ")";
}

std::string WasNotFound(std::string_view what) { return std::string(what) + " was not found"; }

std::string CannotBeRead(std::string_view what, std::uint16_t error, const platform::FileFailure& failure) {
  return std::string(what) + " cannot be read (" + DosError(error, failure) + ")";
}

std::string ReadingFailed(std::string_view file) { return "reading " + std::string(file) + " failed"; }

std::string Damaged(std::string_view file, std::int64_t held, std::int64_t size) {
  return std::string(file) + " is damaged: it holds " + std::to_string(held) + " of its " + std::to_string(size) +
         " bytes";
}

std::string NotAFormConfig(std::string_view what) {
  return std::string(what) + " is not one: line 2 or 6 does not hold a number";
}

std::string UserFilePartial(std::string_view what, std::int64_t bytes) {
  return std::string(what) + " ends in a partial record (" + std::to_string(bytes) +
         " bytes), which is left out of the lookup";
}

std::string TemplateLeftOut(int form, std::string_view shown, std::string_view why) {
  const std::string number = std::to_string(form);
  return "the template of form " + number + ", " + std::string(shown) + ", " + std::string(why) +
         ": its answers are named form" + number + "_answer<K>";
}

std::string TemplateUnreadable() { return "cannot be read"; }

std::string ReadingRecordsFailedAfter(std::int32_t records) {
  return "reading RECORDS.DAT failed after record " + std::to_string(records);
}

std::string ReadingUsersFailedAt(std::int32_t record) {
  return "reading the PCBoard user file failed at record " + std::to_string(record);
}

std::string RecordsEndInAPart(std::string_view records, std::int64_t part, std::int64_t record_size,
                              std::int32_t exported) {
  return PartialRecordText(records, part, record_size, exported) + ": the output ends with record " +
         std::to_string(exported);
}

std::string WritingFailed(std::uint16_t error) {
  return "writing the output failed (DOS error " + std::to_string(error) + ")";
}

}  // namespace varnek::export_words
