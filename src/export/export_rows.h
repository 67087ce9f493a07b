// The rows of the export: a CSV header and one CSV row or one JSON object
// per record, built from a FormRecord and the caller's user record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_args.h"
#include "export/export_text.h"
#include "records/form_record.h"
#include "view/user_record.h"

namespace varnek {

struct ExportLayout {
  ExportFormat format = ExportFormat::Csv;
  bool with_passwords = false;
  // The user file is encrypted: the fields PCBoard encrypts read
  // kEncryptedField in every format.
  bool users_encrypted = false;
  int forms = 0;                          // configured forms: 30 answers each
  std::vector<std::string> answer_names;  // UTF-8, 30 per configured form
  std::vector<std::string> answer_keys;   // JSON: each name quoted, then ":"
  // JSON: the answers from each one to the end of its form, all empty, each
  // with the comma before it.
  std::vector<std::string> empty_answers;
};

ExportLayout MakeLayout(ExportFormat format, bool with_passwords, int forms, std::vector<std::string> answer_names);

// The names of the columns before the answers, in order. The password comes
// last, and only when asked for.
std::vector<std::string_view> FixedColumnNames(bool with_passwords);

// CSV: the header row. JSON Lines has none.
void AppendHeader(std::string& out, const ExportLayout& layout);

// Record `number` (from 1) as one CSV row or one JSON line, its line end
// included (CR LF for CSV, LF for JSON Lines). `user` is the caller's user
// record, or null when the user file has none. `scratch` is working space
// kept from one record to the next.
void AppendRecord(std::string& out, const ExportLayout& layout, const Cp437Text& text, std::int32_t number,
                  const FormRecord& record, const UserRecord* user, std::string& scratch);

}  // namespace varnek
