#include "view/record_view.h"

#include <cstring>
#include <string>
#include <string_view>

#include "run/program.h"
#include "screen/line_input.h"
#include "view/form_viewer.h"
#include "view/write_changes.h"

namespace varnek {

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kF1 = 59;
constexpr std::uint8_t kF3 = 61;
// The refusal of C and P: below the fields, clear of the status bar, for two
// seconds or until the next key.
constexpr int kNoticeColumn = 3;
constexpr int kNoticeRow = 8;
constexpr std::uint8_t kNoticeColor = 12;  // light red
constexpr std::uint32_t kNoticeMs = 2000;
constexpr std::uint32_t kNoticeStepMs = 50;
// The level is a byte in both records: three digits, 255 at most.
constexpr std::uint8_t kLevelDigits = 3;
constexpr std::uint32_t kHighestLevel = 255;

std::string_view Chars(const char* field, std::size_t width) { return {field, width}; }

// A user record's text field at the cursor, in the colours set: its bytes,
// or in an encrypted user file the word for them, blank padded to the
// field's width as the bytes would be.
template <std::size_t Width>
void WriteUserField(platform::Pc& pc, const char (&field)[Width], bool encrypted) {
  static_assert(Width >= kEncryptedField.size());
  if (!encrypted) {
    pc.Write(Chars(field, Width));
    return;
  }
  pc.Write(kEncryptedField);
  pc.Write(std::string(Width - kEncryptedField.size(), ' '));
}

// C or P in an encrypted user file: the field stays as it is, and a line
// says so. A key ends the wait early and is left for the screen's next
// command; the record screen is then drawn again whole, without the line.
void RefuseEncryptedEdit(platform::Pc& pc, std::string_view field) {
  pc.GotoXY(kNoticeColumn, kNoticeRow);
  pc.TextColor(kNoticeColor);
  pc.TextBackground(0);
  pc.Write("The ");
  pc.Write(field);
  pc.Write(" cannot be changed in an encrypted user file.");
  for (std::uint32_t shown = 0; shown < kNoticeMs && !pc.KeyPressed(); shown += kNoticeStepMs)
    pc.Delay(kNoticeStepMs);
}

// The text field edit of C and P: the stored text without its trailing
// blanks is offered in a white on blue field of `cells` cells, then padded
// with blanks to the field's width again. Esc leaves the field and the
// changed flag as they were.
template <std::size_t Width>
void EditTextField(platform::Pc& pc, RecordView& view, char (&field)[Width], int column, int row,
                   int cells) {
  pc.GotoXY(column, row);
  pc.TextColor(15);
  pc.TextBackground(1);
  platform::String work(Chars(field, Width));
  while (!work.empty() && static_cast<std::uint8_t>(work[work.size() - 1]) == ' ') work.PopBack();
  for (int i = 0; i < cells; ++i) pc.Write(' ');
  pc.GotoXY(column, row);
  pc.Write(work.view());
  if (ReadLineText(pc, work, static_cast<std::uint8_t>(Width)) == EntryEnd::Cancelled) return;
  while (work.size() < Width) work.Append(' ');
  if (std::memcmp(work.chars, field, Width) != 0) {
    std::memcpy(field, work.chars, Width);
    view.changed = true;
  }
}

bool InKeySet(std::uint8_t code) {
  switch (code) {
    case kEsc:
    case kF1:
    case kF1 + 1:
    case kF3:
    case 'C':
    case 'P':
    case 'S':
    case 'c':
    case 'p':
    case 's':
      return true;
    default:
      return false;
  }
}

}  // namespace

void DrawRecordScreen(platform::Pc& pc, const FormRecord& form, const UserRecord& user, bool encrypted) {
  pc.TextBackground(0);
  pc.TextColor(15);
  pc.ClrScr();
  pc.WriteLn();
  pc.WriteLn("  Name:                             Phone:");
  pc.WriteLn("  City:                             Data Phone:");
  pc.WriteLn("  Level:                            Protocol:");
  pc.WriteLn("  Password:                         User Comment:");
  pc.WriteLn("  Forms Completed:");

  // The status bar: 240 characters from row 22 on, wrapping row by row.
  pc.GotoXY(1, 22);
  pc.Write(std::string(80, static_cast<char>(220)));
  pc.TextColor(0);
  pc.TextBackground(7);
  pc.Write("    F1-F3 = View Maravinds");
  pc.Write(std::string(54, ' '));
  pc.TextColor(8);
  pc.TextBackground(0);
  pc.Write(std::string(80, static_cast<char>(223)));

  pc.TextColor(9);
  pc.GotoXY(9, 2);
  pc.Write(Chars(form.UserName, sizeof(form.UserName)));
  pc.GotoXY(9, 3);
  WriteUserField(pc, user.City, encrypted);
  pc.GotoXY(10, 4);
  pc.Write(static_cast<std::int32_t>(form.Level));
  pc.GotoXY(13, 5);
  WriteUserField(pc, user.Password, encrypted);
  pc.GotoXY(20, 6);
  for (int i = 1; i <= kFormsPerRecord; ++i) {
    if (!FormCompleted(form, i)) continue;
    pc.Write(static_cast<char>('0' + i));
    pc.Write(' ');
  }
  pc.GotoXY(44, 2);
  WriteUserField(pc, user.Phone, encrypted);
  pc.GotoXY(49, 3);
  WriteUserField(pc, user.DataPhone, encrypted);
  pc.GotoXY(47, 4);
  pc.Write(user.Protocol);
  pc.GotoXY(51, 5);
  WriteUserField(pc, user.UserComment, encrypted);
}

void EditCity(platform::Pc& pc, RecordView& view) { EditTextField(pc, view, view.user.City, 9, 3, 24); }

void EditPassword(platform::Pc& pc, RecordView& view) {
  // One cell more than the field holds, so a full password leaves the
  // cursor inside the field.
  EditTextField(pc, view, view.user.Password, 13, 5, 13);
}

void EditLevel(platform::Pc& pc, RecordView& view) {
  pc.GotoXY(10, 4);
  pc.TextColor(15);
  pc.TextBackground(1);
  pc.Write("   ");
  platform::String work;
  pc.GotoXY(10, 4);
  if (ReadDigits(pc, work, kLevelDigits, kHighestLevel) == EntryEnd::Cancelled || work.empty()) return;
  const auto level = static_cast<std::uint8_t>(DigitsValue(work));
  // Compared with the level on screen, the form record's.
  if (level == view.form.Level) return;
  view.form.Level = level;
  view.user.SecurityLevel = level;
  view.changed = true;
}

std::uint8_t ReadCommandKey(platform::Pc& pc) {
  std::uint8_t code = 0;
  do {
    code = pc.ReadKey();
    if (code == 0) code = pc.ReadKey();
  } while (!InKeySet(code));
  return code;
}

void ViewRecord(Program& program) {
  platform::Pc& pc = program.pc;
  RecordView view;
  ReadFormRecord(pc, program.SelectedRecord, view.form);
  view.user_records = FindUserRecords(program, view.form, view.user);
  if (!SameName(view.user.Name, view.form.UserName)) {
    pc.ClrScr();
    pc.Write(kNoUserRecord);
    pc.Delay(800);
    return;
  }
  view.user_as_read = view.user;
  view.level_as_read = view.form.Level;

  std::uint8_t code = 0;
  do {
    DrawRecordScreen(pc, view.form, view.user, program.users_encrypted);
    code = ReadCommandKey(pc);
    switch (code) {
      case kF1:
      case kF1 + 1:
      case kF3: {
        const auto form = static_cast<std::uint8_t>(code - kF1 + 1);
        if (FormCompleted(view.form, form)) ShowForm(program, form, program.form_set, view.form);
        break;
      }
      case 'S':
      case 's':
        EditLevel(pc, view);
        break;
      case 'P':
      case 'p':
        if (program.users_encrypted)
          RefuseEncryptedEdit(pc, "password");
        else
          EditPassword(pc, view);
        break;
      case 'C':
      case 'c':
        if (program.users_encrypted)
          RefuseEncryptedEdit(pc, "city");
        else
          EditCity(pc, view);
        break;
      default:
        break;
    }
  } while (code != kEsc);

  if (view.changed) {
    pc.ClrScr();
    WriteChanges(program, view);
  }
}

}  // namespace varnek
