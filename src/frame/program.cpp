#include "frame/program.h"

#include "frame/startup.h"

namespace varnek {

namespace {

// Puts the screen back into an ordinary state: light grey on black, cleared.
void ShutDown(platform::Pc& pc) {
  pc.TextBackground(0);
  pc.TextColor(7);
  pc.ClrScr();
}

}  // namespace

void RunVarnek(platform::Pc& pc) {
  // Module start-up: the run-time and the console are ready with the PC;
  // then the diagnostics and the DOS file layer.
  Program program(pc);
  program.dos.InitDiagnostics();
  program.dos.ReadRetryCount();
  StartUp(program);
  // The list and the record view are not there yet: the main loop ends at once.
  ShutDown(pc);
}

}  // namespace varnek
