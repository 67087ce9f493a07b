// One run of the program: its state, owned by the run.
#pragma once

#include <cstdint>

#include "fileshare/dos_layer.h"
#include "platform/runtime/pc.h"
#include "records/browser.h"
#include "records/form_record.h"
#include "run/config.h"

namespace varnek {

// What the program keeps for the whole run. Each module's state lives here,
// so that one process can run the program many times.
struct Program {
  explicit Program(platform::Pc& machine) : pc(machine), dos(machine) {}
  // The run ends, by the shutdown or by any halt: the list goes back to the heap.
  ~Program() { FreeNameList(pc, names); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  platform::Pc& pc;
  fileshare::DosLayer dos;  // the DOS file layer and its diagnostics
  ProgramConfig config;
  FormSetConfig form_set;   // the Maravind configuration
  // PCBoard keeps the user file's private fields encrypted ("Encrypt USERS
  // file", line 219 of PCBOARD.DAT), read at each start.
  bool users_encrypted = false;
  NameList names;
  BrowserState browser;
  std::int16_t selected_record = 0;  // the record on view, from 1; 0 leaves the main loop
};

}  // namespace varnek
