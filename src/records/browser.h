// The list browser: every record as one line, 20 to a page, the current one
// marked by a pulsing marker at both ends of its line.
#pragma once

#include <cstdint>

#include "platform/runtime/pc.h"
#include "records/find.h"
#include "records/form_record.h"

namespace varnek {

// The browser's position; one for the whole run, so that the list comes
// back where the SysOp left it.
struct BrowserState {
  std::int16_t Current = 1;     // under the marker
  std::int16_t Previous = 1;    // whose marker cells are blanked next
  std::int16_t PageTop = 1;     // first record of the page shown
  std::int16_t PageBottom = 0;  // last record written on it (PageTop - 1: none)
  std::int32_t Kept = 0;        // records deleted this run and kept in the trash
  SearchText LastSearch;        // what n and N search for
};

// Screen row of record i: records 1-20, 21-40, ... go to rows 4-23.
int ListRow(std::int32_t record);

// Shows the list screen and handles keys until Enter (returns Current), Esc
// or the deletion of the last record (returns 0). An empty list returns 0 at
// once. `/` finds a name or a record number, n and N the last name again
// (FindRow); the marker goes to the record found, on the page that holds it.
std::int16_t BrowseList(platform::Pc& pc, BrowserState& state, NameList& list);

// Clears the screen and draws the list screen image.
void DrawListScreen(platform::Pc& pc);
// Writes the lines of records top to top + 19 that exist; returns the last
// record written (top - 1 when none). Requires top <= Count + 1.
std::int16_t DrawListPage(platform::Pc& pc, const NameNode* head, std::int16_t top);
// Blanks columns 1-50 of rows 4-23.
void ClearListArea(platform::Pc& pc);
// Animates the marker on the record's row, 80 ms a frame, until a key is
// waiting (a waiting key still gets one frame); reads no key.
void PulseMarker(platform::Pc& pc, std::int16_t record);

}  // namespace varnek
