// The messages of `varnek trash` and `varnek undelete`.
#include "messages/messages.h"

namespace varnek::trash_words {

namespace {
std::string Right(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}
}  // namespace

std::string UnknownOption(std::string_view option) { return "unrecognized option '" + std::string(option) + "'"; }

std::string UnexpectedArgument(std::string_view argument) {
  return "unexpected argument '" + std::string(argument) + "'";
}

std::string WhichRecord() { return "which record? give its number in the trash (varnek trash lists them)"; }

std::string NotANumber(std::string_view argument) {
  return "'" + std::string(argument) + "' is not a number of the trash";
}

std::string RunningThere(std::string_view directory) {
  return "Varnek is running in " + std::string(directory) + "; try again once it has ended";
}

std::string CannotLock(std::string_view directory) {
  return "cannot lock " + std::string(directory) + " against a Varnek starting there meanwhile";
}

std::string MidDeletion(std::string_view records, std::string_view directory, std::string_view journal) {
  return std::string(records) + " in " + std::string(directory) + " is in the middle of a deletion (" +
         std::string(journal) + " is there); start varnek there to finish it first";
}

std::string NotKept(std::uint32_t number, std::string_view directory) {
  return "the trash of " + std::string(directory) + " keeps no record numbered " + std::to_string(number) +
         " (varnek trash lists them)";
}

std::string EndsInAPart(std::string_view records) {
  return std::string(records) + " ends in a part record: another program may be writing it; try again";
}

std::string Full(std::string_view records, std::int32_t count) {
  return std::string(records) + " holds " + std::to_string(count) + " records, as many as Varnek can number";
}

std::string StillThere(std::uint32_t number, std::string_view name, std::string_view records, std::int32_t there) {
  return "record " + std::to_string(number) + " of the trash (" + std::string(name) + ") is still in " +
         std::string(records) + ", as record " + std::to_string(there);
}

std::string NotWhole(std::string_view records) {
  return "the record put back does not stand whole in " + std::string(records) +
         " (another program wrote there at the same moment); it stays in the trash";
}

std::string Empty(std::string_view directory) { return "The trash of " + std::string(directory) + " is empty.\n"; }

std::string Heading() { return "NUMBER  NAME                       RECORD  DELETED\n"; }

std::string Line(std::uint32_t number, std::string_view name, std::int32_t record, std::string_view when) {
  return Right(std::to_string(number), 6) + "  " + std::string(name) + "  " + Right(std::to_string(record), 6) +
         "  " + std::string(when) + "\n";
}

std::string Removed(std::int32_t count) {
  return count == 1 ? std::string("1 deleted record removed from the trash for good.\n")
                    : std::to_string(count) + " deleted records removed from the trash for good.\n";
}

std::string Back(std::int32_t record, std::string_view name, std::string_view records, std::int32_t now) {
  return "Record " + std::to_string(record) + " (" + std::string(name) + ") is back in " + std::string(records) +
         " as record " + std::to_string(now) + ".\n";
}

}  // namespace varnek::trash_words
