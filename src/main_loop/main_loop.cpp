#include "main_loop/main_loop.h"

#include "frame/startup.h"
#include "messages/messages.h"
#include "platform/console/colors.h"
#include "records/browser.h"
#include "records/form_record.h"
#include "run/program.h"
#include "screen/fonts.h"
#include "view/record_view.h"

namespace varnek {

namespace {

// The program's own screens run with the custom font and no cursor.
void PrepareScreen(platform::Pc& pc) {
  LoadScreenFont(pc, ScreenFont::Custom);
  SetCursorVisible(pc, false);
}

// Puts the screen back into an ordinary state: a visible cursor, light grey
// on black, the standard font, cleared.
void ShutDown(platform::Pc& pc) {
  SetCursorVisible(pc, true);
  pc.TextBackground(platform::color::kBlack);
  pc.TextColor(platform::color::kLightGray);
  LoadScreenFont(pc, ScreenFont::Standard);
  pc.ClrScr();
}

}  // namespace

void RunVarnek(platform::Pc& pc) {
  // Module start-up: the run-time and the console are ready with the PC;
  // then the diagnostics and the DOS file layer.
  Program program(pc);
  // Two runs in one board directory would rewrite its files through the same
  // temporary files: a second run ends before it touches any file, and so
  // does a run where no claim can keep a second one out.
  switch (pc.ClaimDirectory(kRecordsDat)) {
    case platform::DirectoryClaim::Claimed: break;
    case platform::DirectoryClaim::HeldElsewhere: Refuse(pc, Refusal::kAlreadyRunning, ".");
    case platform::DirectoryClaim::Impossible: Refuse(pc, Refusal::kCannotLock, ".");
  }
  program.dos.InitDiagnostics();
  program.dos.ReadRetryCount();
  StartUp(program);
  PrepareScreen(pc);
  LoadNameList(pc, program.names);
  PrepareScreen(pc);  // also clears the loading screen
  program.browser.Previous = program.browser.Current = program.browser.PageTop = 1;
  do {
    program.selected_record = BrowseList(pc, program.browser, program.names);
    if (program.selected_record != 0) ViewRecord(program);
  } while (program.selected_record != 0);
  ShutDown(pc);
}

}  // namespace varnek
