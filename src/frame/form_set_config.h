// Reading the Maravind configuration (its record: run/config.h).
#pragma once

#include <functional>

#include "fileshare/dos_layer.h"
#include "platform/runtime/pc.h"
#include "platform/runtime/types.h"
#include "run/config.h"

namespace varnek {

// Reads the configuration at path into config, through the DOS file layer's
// shared text driver. Ends the program (exit code 0) with "Maravind number
// <i> not found!" when form i's template does not exist; a line 2 or 6 that
// is not a number stops it with run-time error 106.
void ReadFormSetConfig(platform::Pc& pc, fileshare::DosLayer& dos, const platform::String& path,
                       FormSetConfig& config);

// Reads the lines of the configuration at path into config, without looking
// at the templates: after form i's three lines, `go_on(i, entry)` decides
// whether the next form is read. Returns the form at which it stopped, or 0
// when it read every form. The file is closed either way.
int ReadFormSetLines(platform::Pc& pc, fileshare::DosLayer& dos, const platform::String& path,
                     FormSetConfig& config, const std::function<bool(int form, const FormEntry& entry)>& go_on);

}  // namespace varnek
