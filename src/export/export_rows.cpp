#include "export/export_rows.h"

#include <array>

namespace varnek {

namespace {

// The user record's fields, as the export names them (JSON keys inside
// "user"; CSV columns with "user_" before them).
enum class UserField { City, Phone, DataPhone, Protocol, SecurityLevel, Comment, SysopComment, Password };

struct UserColumn {
  UserField field;
  std::string_view key;
  std::string_view column;
  bool encrypted;  // one of the fields PCBoard encrypts (view/user_record.h)
};

constexpr std::array<UserColumn, 8> kUserColumns = {{
    {UserField::City, "city", "user_city", true},
    {UserField::Phone, "phone", "user_phone", true},
    {UserField::DataPhone, "data_phone", "user_data_phone", true},
    {UserField::Protocol, "protocol", "user_protocol", false},
    {UserField::SecurityLevel, "security_level", "user_security_level", false},
    {UserField::Comment, "comment", "user_comment", true},
    {UserField::SysopComment, "sysop_comment", "user_sysop_comment", true},
    {UserField::Password, "password", "user_password", true},
}};

std::size_t UserColumnCount(bool with_passwords) { return kUserColumns.size() - (with_passwords ? 0 : 1); }

std::string_view TextOf(const UserRecord& user, UserField field) {
  switch (field) {
    case UserField::City: return {user.City, sizeof user.City};
    case UserField::Phone: return {user.Phone, sizeof user.Phone};
    case UserField::DataPhone: return {user.DataPhone, sizeof user.DataPhone};
    case UserField::Protocol: return {&user.Protocol, 1};
    case UserField::Comment: return {user.UserComment, sizeof user.UserComment};
    case UserField::SysopComment: return {user.SysopComment, sizeof user.SysopComment};
    case UserField::Password: return {user.Password, sizeof user.Password};
    case UserField::SecurityLevel: break;
  }
  return {};
}

// A text column as the export gives it: the field without its padding, or
// the word for it where PCBoard keeps it encrypted.
std::string_view ShownText(const ExportLayout& layout, const UserRecord& user, const UserColumn& column) {
  if (layout.users_encrypted && column.encrypted) return kEncryptedField;
  return TrimPadding(TextOf(user, column.field));
}

// The answers of a form up to its last one that is not empty: most forms
// end in a run of empty answers, which goes out in one piece.
int AnswersUpToTheLastGiven(const std::array<platform::String, kAnswersPerForm>& answers) {
  int given = kAnswersPerForm;
  while (given > 0 && answers[static_cast<std::size_t>(given - 1)].length == 0) --given;
  return given;
}

// The digits of the forms that count as completed, ascending, with
// `separator` between them.
void AppendCompletedForms(std::string& out, const FormRecord& record, char separator) {
  bool first = true;
  for (int form = 1; form <= kFormsPerRecord; ++form) {
    if (!FormCompleted(record, form)) continue;
    if (!first) out += separator;
    first = false;
    out += static_cast<char>('0' + form);
  }
}

// Code page 437 and UTF-8 agree on the characters that make a CSV field
// need quotes or a formula guard, so most fields go straight out.
bool PlainCsv(std::string_view cp437) {
  if (cp437.empty()) return true;
  const char first = cp437.front();
  if (first == '=' || first == '+' || first == '-' || first == '@') return false;
  for (char c : cp437)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return false;
  return true;
}

void CsvText(std::string& out, const Cp437Text& text, std::string_view cp437, std::string& scratch) {
  if (PlainCsv(cp437)) {
    text.Append(out, cp437);
    return;
  }
  scratch.clear();
  text.Append(scratch, cp437);
  AppendCsvField(out, scratch);
}

void JsonText(std::string& out, const Cp437Text& text, std::string_view cp437, std::string& scratch) {
  // As for CSV: the characters to escape are the same in both.
  bool plain = true;
  for (char c : cp437)
    if (c == '"' || c == '\\' || c == '\r' || c == '\n') plain = false;
  if (plain) {
    out += '"';
    text.Append(out, cp437);
    out += '"';
    return;
  }
  scratch.clear();
  text.Append(scratch, cp437);
  AppendJsonString(out, scratch);
}

void AppendCsvRecord(std::string& out, const ExportLayout& layout, const Cp437Text& text, std::int32_t number,
                     const FormRecord& record, const UserRecord* user, std::string& scratch) {
  out += std::to_string(number);
  out += ',';
  CsvText(out, text, TrimPadding({record.UserName, kUserNameLength}), scratch);
  out += ',';
  out += std::to_string(record.Level);
  out += ',';
  AppendCompletedForms(out, record, ' ');
  out += ',';
  if (user != nullptr) out += "yes";
  for (std::size_t i = 0; i < UserColumnCount(layout.with_passwords); ++i) {
    out += ',';
    if (user == nullptr) continue;
    if (kUserColumns[i].field == UserField::SecurityLevel)
      out += std::to_string(user->SecurityLevel);
    else
      CsvText(out, text, ShownText(layout, *user, kUserColumns[i]), scratch);
  }
  for (int form = 1; form <= layout.forms; ++form) {
    const auto& answers = record.Answers[static_cast<std::size_t>(form - 1)];
    const int given = AnswersUpToTheLastGiven(answers);
    for (int a = 0; a < given; ++a) {
      out += ',';
      CsvText(out, text, answers[static_cast<std::size_t>(a)].view(), scratch);
    }
    out.append(static_cast<std::size_t>(kAnswersPerForm - given), ',');
  }
  out += "\r\n";
}

void AppendJsonRecord(std::string& out, const ExportLayout& layout, const Cp437Text& text, std::int32_t number,
                      const FormRecord& record, const UserRecord* user, std::string& scratch) {
  out += "{\"record\":";
  out += std::to_string(number);
  out += ",\"name\":";
  JsonText(out, text, TrimPadding({record.UserName, kUserNameLength}), scratch);
  out += ",\"level\":";
  out += std::to_string(record.Level);
  out += ",\"forms_completed\":[";
  AppendCompletedForms(out, record, ',');
  out += "],\"user\":";
  if (user == nullptr) {
    out += "null";
  } else {
    out += '{';
    for (std::size_t i = 0; i < UserColumnCount(layout.with_passwords); ++i) {
      if (i > 0) out += ',';
      AppendJsonString(out, kUserColumns[i].key);
      out += ':';
      if (kUserColumns[i].field == UserField::SecurityLevel)
        out += std::to_string(user->SecurityLevel);
      else
        JsonText(out, text, ShownText(layout, *user, kUserColumns[i]), scratch);
    }
    out += '}';
  }
  out += ",\"answers\":{";
  std::size_t name = 0;
  for (int form = 1; form <= layout.forms; ++form) {
    const auto& answers = record.Answers[static_cast<std::size_t>(form - 1)];
    const int given = AnswersUpToTheLastGiven(answers);
    for (int a = 0; a < given; ++a, ++name) {
      if (name > 0) out += ',';
      out += layout.answer_keys[name];
      JsonText(out, text, answers[static_cast<std::size_t>(a)].view(), scratch);
    }
    if (given < kAnswersPerForm) out += layout.empty_answers[name];
    name = static_cast<std::size_t>(form) * kAnswersPerForm;
  }
  out += "}}\n";
}

}  // namespace

ExportLayout MakeLayout(ExportFormat format, bool with_passwords, int forms, std::vector<std::string> answer_names) {
  ExportLayout layout;
  layout.format = format;
  layout.with_passwords = with_passwords;
  layout.forms = forms;
  layout.answer_names = std::move(answer_names);
  for (const std::string& name : layout.answer_names) {
    std::string key;
    AppendJsonString(key, name);
    key += ':';
    layout.answer_keys.push_back(std::move(key));
  }
  // From the back of each form: the empty answers from each one to the form's end.
  layout.empty_answers.resize(layout.answer_keys.size());
  for (std::size_t form = 0; form < static_cast<std::size_t>(forms); ++form) {
    std::string tail;
    for (std::size_t a = kAnswersPerForm; a-- > 0;) {
      const std::size_t column = form * kAnswersPerForm + a;
      tail.insert(0, (column > 0 ? "," : "") + layout.answer_keys[column] + "\"\"");
      layout.empty_answers[column] = tail;
    }
  }
  return layout;
}

std::vector<std::string_view> FixedColumnNames(bool with_passwords) {
  std::vector<std::string_view> names = {"record", "name", "level", "forms_completed", "user_found"};
  for (std::size_t i = 0; i < UserColumnCount(with_passwords); ++i) names.push_back(kUserColumns[i].column);
  return names;
}

void AppendHeader(std::string& out, const ExportLayout& layout) {
  if (layout.format != ExportFormat::Csv) return;
  bool first = true;
  for (std::string_view name : FixedColumnNames(layout.with_passwords)) {
    if (!first) out += ',';
    first = false;
    out += name;
  }
  for (const std::string& name : layout.answer_names) {
    out += ',';
    AppendCsvField(out, name);
  }
  out += "\r\n";
}

void AppendRecord(std::string& out, const ExportLayout& layout, const Cp437Text& text, std::int32_t number,
                  const FormRecord& record, const UserRecord* user, std::string& scratch) {
  if (layout.format == ExportFormat::Csv)
    AppendCsvRecord(out, layout, text, number, record, user, scratch);
  else
    AppendJsonRecord(out, layout, text, number, record, user, scratch);
}

}  // namespace varnek
