#include "view/form_viewer.h"

#include "fileshare/shared_text.h"
#include "platform/console/colors.h"
#include "platform/console/key_codes.h"
#include "screen/fonts.h"

namespace varnek {

namespace {

namespace color = platform::color;

constexpr char kAnswerMark = '*';
constexpr char kDash = static_cast<char>(196);
constexpr std::uint8_t kDashColor = color::kLightBlue;
constexpr std::uint8_t kMessageColor = color::kWhite;
// The message on the key row: the dash runs in from column 1, through the
// message's blanks, and out to column 79.
constexpr int kMessageColumn = 27;
constexpr int kMessageLength = sizeof(kPressAnyKey) - 1;
constexpr int kKeyRow = 25;
static_assert(kMessageLength == 28);

// The template, character by character: answers in place of the marks on
// the console output, everything else through the console device.
void DrawTemplate(platform::Pc& pc, fileshare::DosLayer& dos, const platform::String& path,
                  const FormRecord& record, std::uint8_t form) {
  platform::TextFile text;
  platform::TextFile con;
  fileshare::AssignShared(dos, text, path.view());
  pc.Assign(con, "CON");
  pc.Reset(text);
  pc.Rewrite(con);
  const auto& answers = record.Answers[form - 1];
  int marks = 0;
  // The end test of a text file also stops at its first Ctrl-Z.
  while (!pc.Eof(text)) {
    const std::uint8_t c = pc.ReadChar(text);
    if (c == kAnswerMark) {
      ++marks;
      if (marks <= kAnswersPerForm) pc.Write(answers[marks - 1].view());
    } else {
      pc.Write(con, static_cast<char>(c));
    }
  }
  pc.Close(con);
  pc.Close(text);
}

// The dash at column `column` of the key row, a wait, and a blank over it.
void DashStep(platform::Pc& pc, int column) {
  pc.TextColor(kDashColor);
  pc.GotoXY(column, kKeyRow);
  pc.Write(kDash);
  pc.Delay(20);
  pc.TextBackground(color::kBlack);
  pc.GotoXY(column, kKeyRow);
  pc.Write(' ');
}

// Each phase returns false when a key came inside it: the wait is over and
// the key stays unread.
bool DashRunsIn(platform::Pc& pc) {
  for (int column = 1; column < kMessageColumn; ++column) {
    if (pc.KeyPressed()) return false;
    DashStep(pc, column);
  }
  return true;
}

bool DashRunsThrough(platform::Pc& pc) {
  for (int position = 1; position <= kMessageLength; ++position) {
    pc.GotoXY(kMessageColumn, kKeyRow);
    for (int k = 1; k <= kMessageLength; ++k) {
      if (pc.KeyPressed()) return false;
      const char c = kPressAnyKey[k - 1];
      if (k == position && c == ' ') {
        pc.TextColor(kDashColor);
        pc.Write(kDash);
      } else {
        pc.TextColor(kMessageColor);
        pc.TextBackground(color::kBlack);
        pc.Write(c);
      }
    }
    pc.Delay(11);
  }
  return true;
}

bool DashRunsOut(platform::Pc& pc) {
  // Column 80 is left alone: a character there would scroll the screen.
  for (int column = kMessageColumn + kMessageLength; column < platform::kColumns; ++column) {
    if (pc.KeyPressed()) return false;
    DashStep(pc, column);
  }
  return true;
}

}  // namespace

void PressAnyKey(platform::Pc& pc) {
  pc.GotoXY(kMessageColumn, kKeyRow);
  pc.TextColor(kMessageColor);
  pc.Write(kPressAnyKey);
  for (;;) {
    // A key found before a phase skips the rest of the cycle.
    for (bool (*phase)(platform::Pc&) : {DashRunsIn, DashRunsThrough, DashRunsOut}) {
      if (pc.KeyPressed()) break;
      if (!phase(pc)) return;
    }
    if (pc.KeyPressed()) {
      if (pc.ReadKey() == platform::keycode::kExtended) pc.ReadKey();
      return;
    }
  }
}

void ShowForm(platform::Pc& pc, fileshare::DosLayer& dos, std::uint8_t form, const FormSetConfig& forms,
              const FormRecord& record) {
  LoadScreenFont(pc, ScreenFont::Standard);
  SetCursorVisible(pc, false);
  pc.ClrScr();
  if (form <= forms.FormCount) {
    DrawTemplate(pc, dos, forms.Forms[form - 1].TemplatePath, record, form);
  } else {
    // Forms beyond the configured count have no template path at all.
    pc.Write("Maravind number ");
    pc.Write(static_cast<std::int32_t>(form));
    pc.Write(" not configured!");
  }
  PressAnyKey(pc);
  LoadScreenFont(pc, ScreenFont::Custom);
  SetCursorVisible(pc, false);
}

}  // namespace varnek
