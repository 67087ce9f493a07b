#include "view/record_view.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/console/colors.h"
#include "platform/console/key_codes.h"
#include "run/program.h"
#include "screen/line_input.h"
#include "screen/screen_place.h"
#include "view/form_viewer.h"
#include "view/write_changes.h"

namespace varnek {

namespace {

namespace color = platform::color;
using platform::keycode::kEsc;
using platform::keycode::kF1;
using platform::keycode::kF2;
using platform::keycode::kF3;

// The record screen: where each value begins, beside its label.
constexpr ScreenPlace kNameField{9, 2};
constexpr ScreenPlace kCityField{9, 3};
constexpr ScreenPlace kLevelField{10, 4};
constexpr ScreenPlace kPasswordField{13, 5};
constexpr ScreenPlace kFormsField{20, 6};
constexpr ScreenPlace kPhoneField{44, 2};
constexpr ScreenPlace kDataPhoneField{49, 3};
constexpr ScreenPlace kProtocolField{47, 4};
constexpr ScreenPlace kUserCommentField{51, 5};
// The status bar: 240 characters from here on, wrapping row by row.
constexpr ScreenPlace kStatusBar{1, 22};
// The cells the edits of C and P blank for their entry.
constexpr int kCityCells = 24;
constexpr int kPasswordCells = 13;  // one more than the field holds
// The refusal of C and P: below the fields, clear of the status bar, for two
// seconds or until the next key.
constexpr ScreenPlace kNotice{3, 8};
constexpr std::uint8_t kNoticeColor = color::kLightRed;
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
  GoTo(pc, kNotice);
  pc.TextColor(kNoticeColor);
  pc.TextBackground(color::kBlack);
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
void EditTextField(platform::Pc& pc, RecordView& view, char (&field)[Width], ScreenPlace place, int cells) {
  GoTo(pc, place);
  pc.TextColor(color::kWhite);
  pc.TextBackground(color::kBlue);
  platform::String work(Chars(field, Width));
  while (!work.empty() && static_cast<std::uint8_t>(work[work.size() - 1]) == ' ') work.PopBack();
  for (int i = 0; i < cells; ++i) pc.Write(' ');
  GoTo(pc, place);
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
    case kF2:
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
  pc.TextBackground(color::kBlack);
  pc.TextColor(color::kWhite);
  pc.ClrScr();
  pc.WriteLn();
  pc.WriteLn("  Name:                             Phone:");
  pc.WriteLn("  City:                             Data Phone:");
  pc.WriteLn("  Level:                            Protocol:");
  pc.WriteLn("  Password:                         User Comment:");
  pc.WriteLn("  Forms Completed:");

  GoTo(pc, kStatusBar);
  pc.Write(std::string(80, static_cast<char>(220)));
  pc.TextColor(color::kBlack);
  pc.TextBackground(color::kLightGray);
  pc.Write("    F1-F3 = View Maravinds");
  pc.Write(std::string(54, ' '));
  pc.TextColor(color::kDarkGray);
  pc.TextBackground(color::kBlack);
  pc.Write(std::string(80, static_cast<char>(223)));

  pc.TextColor(color::kLightBlue);
  GoTo(pc, kNameField);
  pc.Write(Chars(form.UserName, sizeof(form.UserName)));
  GoTo(pc, kCityField);
  WriteUserField(pc, user.City, encrypted);
  GoTo(pc, kLevelField);
  pc.Write(static_cast<std::int32_t>(form.Level));
  GoTo(pc, kPasswordField);
  WriteUserField(pc, user.Password, encrypted);
  GoTo(pc, kFormsField);
  for (int i = 1; i <= kFormsPerRecord; ++i) {
    if (!FormCompleted(form, i)) continue;
    pc.Write(static_cast<char>('0' + i));
    pc.Write(' ');
  }
  GoTo(pc, kPhoneField);
  WriteUserField(pc, user.Phone, encrypted);
  GoTo(pc, kDataPhoneField);
  WriteUserField(pc, user.DataPhone, encrypted);
  GoTo(pc, kProtocolField);
  pc.Write(user.Protocol);
  GoTo(pc, kUserCommentField);
  WriteUserField(pc, user.UserComment, encrypted);
}

void EditCity(platform::Pc& pc, RecordView& view) {
  EditTextField(pc, view, view.user.City, kCityField, kCityCells);
}

void EditPassword(platform::Pc& pc, RecordView& view) {
  // One cell more than the field holds, so a full password leaves the
  // cursor inside the field.
  EditTextField(pc, view, view.user.Password, kPasswordField, kPasswordCells);
}

void EditLevel(platform::Pc& pc, RecordView& view) {
  GoTo(pc, kLevelField);
  pc.TextColor(color::kWhite);
  pc.TextBackground(color::kBlue);
  pc.Write("   ");
  platform::String work;
  GoTo(pc, kLevelField);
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
    if (code == platform::keycode::kExtended) code = pc.ReadKey();
  } while (!InKeySet(code));
  return code;
}

void ViewRecord(Program& program) {
  platform::Pc& pc = program.pc;
  RecordView view;
  ReadFormRecord(pc, program.selected_record, view.form);
  view.user_records = FindUserRecords(pc, program.config.UserFilePath.view(), view.form, view.user);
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
      case kF2:
      case kF3: {
        const auto form = static_cast<std::uint8_t>(code - kF1 + 1);
        if (FormCompleted(view.form, form)) ShowForm(pc, program.dos, form, program.form_set, view.form);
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
