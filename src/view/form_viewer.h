// The form viewer: a completed form's template on the screen with the
// caller's answers in place of its "*" marks, then a key wait.
#pragma once

#include <cstdint>

#include "fileshare/dos_layer.h"
#include "platform/runtime/pc.h"
#include "records/form_record.h"
#include "run/config.h"

namespace varnek {

inline constexpr char kPressAnyKey[] = "Press Any Key To Continue...";

// Shows form `form` (1 to 3) of `record` with the standard font: the
// template named by the form's entry in `forms`, read through the DOS file
// layer's shared text-file driver up to its end or its first Ctrl-Z, each
// character sent through the console device "CON" (so that ANSI templates
// draw as their authors drew them) except each "*", which is replaced by the
// form's next answer (up to the 30th; later "*" vanish). A form the
// configuration does not name shows a line saying so. Then waits with
// PressAnyKey, loads the custom font and hides the cursor; the screen is left
// cleared.
void ShowForm(platform::Pc& pc, fileshare::DosLayer& dos, std::uint8_t form, const FormSetConfig& forms,
              const FormRecord& record);

// The animated "Press Any Key To Continue..." on row 25, until a key is
// pressed. A key that comes while the dash is moving stays in the keyboard
// buffer for the caller; one found between phases or at the end of a cycle
// (also one waiting on entry) is read and thrown away.
void PressAnyKey(platform::Pc& pc);

}  // namespace varnek
