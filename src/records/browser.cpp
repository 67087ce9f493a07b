#include "records/browser.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/console/colors.h"
#include "platform/console/key_codes.h"
#include "records/delete_record.h"
#include "screen/screen_image.h"
#include "screen/screen_place.h"

namespace varnek {

namespace {

namespace color = platform::color;
using platform::keycode::kAltD;
using platform::keycode::kDown;
using platform::keycode::kEnd;
using platform::keycode::kEnter;
using platform::keycode::kEsc;
using platform::keycode::kHome;
using platform::keycode::kPgDn;
using platform::keycode::kPgUp;
using platform::keycode::kUp;
// Plain characters.
constexpr std::uint8_t kFind = '/';
constexpr std::uint8_t kFindNext = 'n';
constexpr std::uint8_t kFindPrevious = 'N';

// The list area: a page of 20 lines from row 4 to row 23, columns 1 to 50,
// each line a record's number from column 5 and the marker's two cells.
constexpr int kPageLines = 20;
constexpr int kFirstListRow = 4;
constexpr int kLastListRow = kFirstListRow + kPageLines - 1;
constexpr ScreenPlace kListArea{1, kFirstListRow};  // its top left cell
constexpr int kListColumns = 50;
constexpr int kLineColumn = 5;
constexpr int kMarkerLeft = 3;
constexpr int kMarkerRight = 47;
constexpr std::uint8_t kLineColor = color::kWhite;
constexpr std::uint8_t kMarkerColor = color::kLightRed;
constexpr std::uint8_t kMarkerFrames[8] = {167, 168, 169, 170, 170, 169, 168, 167};

struct Key {
  std::uint8_t code;
  bool extended;
};

bool Accepted(Key key) {
  if (key.code == kEnter || key.code == kEsc) return true;
  if (!key.extended) return key.code == kFind || key.code == kFindNext || key.code == kFindPrevious;
  switch (key.code) {
    case kAltD:
    case kHome:
    case kUp:
    case kPgUp:
    case kEnd:
    case kDown:
    case kPgDn:
      return true;
    default:
      return false;
  }
}

Key ReadListKey(platform::Pc& pc) {
  std::uint8_t code = pc.ReadKey();
  if (code != platform::keycode::kExtended) return {code, false};
  return {pc.ReadKey(), true};
}

std::int16_t Narrow(std::int32_t value) { return static_cast<std::int16_t>(value); }

// The first record of the page that holds record `record`.
std::int16_t PageOf(std::int32_t record) { return Narrow((record - 1) / kPageLines * kPageLines + 1); }

// Where another program has changed RECORDS.DAT under the list, the list is
// made anew from the file, with a note beside it until the next key.
constexpr ScreenPlace kNote{51, 15};
constexpr std::uint8_t kNoteColor = color::kLightRed;
constexpr std::string_view kReloadedNote = "File changed, list reloaded";

void ShowNote(platform::Pc& pc, std::string_view note) {
  GoTo(pc, kNote);
  pc.TextColor(kNoteColor);
  pc.TextBackground(color::kBlack);
  pc.Write(note);
}

// What the run says at its end of the records it deleted.
void SayKept(platform::Pc& pc, std::int32_t kept) {
  pc.Note("trash", kept == 1 ? "1 deleted record is kept in VARNEK.DEL: \"varnek trash\" lists it"
                             : std::to_string(kept) +
                                   " deleted records are kept in VARNEK.DEL: \"varnek trash\" lists them");
}

}  // namespace

int ListRow(std::int32_t record) {
  const std::int32_t r = record % kPageLines;
  return r != 0 ? kFirstListRow - 1 + static_cast<int>(r) : kLastListRow;
}

void ClearListArea(platform::Pc& pc) {
  GoTo(pc, kListArea);
  pc.TextBackground(color::kBlack);
  const std::string blanks(kListColumns, ' ');
  for (int k = 0; k < kPageLines; ++k) {
    pc.Write(blanks);
    pc.WriteLn();
  }
}

void DrawListScreen(platform::Pc& pc) {
  pc.ClrScr();
  DrawScreenImage(pc, ListScreenImage.data(), pc.VideoMemory(), 0, kListScreenImageLength);
}

std::int16_t DrawListPage(platform::Pc& pc, const NameNode* head, std::int16_t top) {
  ClearListArea(pc);
  pc.TextBackground(color::kBlack);
  pc.TextColor(kLineColor);
  const NameNode* node = head;
  for (std::int32_t k = 1; k < top; ++k) node = node->Next;
  std::int32_t i = top;
  for (; i <= top + kPageLines - 1 && node != nullptr; ++i, node = node->Next) {
    pc.GotoXY(kLineColumn, ListRow(i));
    pc.Write(i, 3);
    pc.Write(std::string_view(". "));
    pc.Write(std::string_view(node->UserName, kUserNameLength));
    pc.Write(std::string_view("     "));
    pc.Write(std::int32_t{node->Level});
  }
  return Narrow(i - 1);
}

void PulseMarker(platform::Pc& pc, std::int16_t record) {
  const int row = ListRow(record);
  int frame = 0;
  do {
    const char glyph = static_cast<char>(kMarkerFrames[frame]);
    pc.GotoXY(kMarkerLeft, row);
    pc.TextColor(kMarkerColor);
    pc.Write(glyph);
    pc.GotoXY(kMarkerRight, row);
    pc.Write(glyph);
    frame = (frame + 1) % 8;
    pc.Delay(80);
  } while (!pc.KeyPressed());
}

std::int16_t BrowseList(platform::Pc& pc, BrowserState& state, NameList& list, int* pages_drawn) {
  if (list.Count <= 0 || list.Head == nullptr) return 0;

  auto redraw = [&] {
    state.PageBottom = DrawListPage(pc, list.Head, state.PageTop);
    if (pages_drawn != nullptr) ++*pages_drawn;
  };

  // The list made anew from the file, the marker kept within it on the page
  // that holds it; false when no record is left.
  bool note_shown = false;
  auto resync = [&] {
    ReloadNameList(pc, list);
    if (list.Count == 0) return false;
    state.Current = Narrow(std::clamp<std::int32_t>(state.Current, 1, list.Count));
    state.Previous = state.Current;
    state.PageTop = PageOf(state.Current);
    redraw();
    ShowNote(pc, kReloadedNote);
    note_shown = true;
    return true;
  };

  // A record found: marked, on the page that holds it.
  auto mark = [&](std::int32_t record) {
    if (record == 0) return;
    state.Current = Narrow(record);
    if (PageOf(record) != state.PageTop) {
      state.PageTop = PageOf(record);
      state.Previous = state.Current;
      redraw();
    }
  };
  FindRow find_row(pc);

  pc.TextColor(kLineColor);
  pc.TextBackground(color::kBlack);
  DrawListScreen(pc);
  redraw();

  for (;;) {
    pc.TextColor(kLineColor);
    pc.GotoXY(kMarkerLeft, ListRow(state.Previous));
    pc.Write(' ');
    pc.GotoXY(kMarkerRight, ListRow(state.Previous));
    pc.Write(' ');

    Key key;
    do {
      PulseMarker(pc, state.Current);
      state.Previous = state.Current;
      key = ReadListKey(pc);
      find_row.Close();  // what a search said stands until the next key
    } while (!Accepted(key));
    if (note_shown) {
      ShowNote(pc, std::string(kReloadedNote.size(), ' '));
      note_shown = false;
    }

    const std::int32_t count = list.Count;
    const std::int32_t current = state.Current;
    bool leave = false;
    std::int16_t result = 0;
    if (key.code == kEnter) {
      // The record on view must be the one the list shows.
      if (RecordStillListed(pc, list, state.Current)) {
        leave = true;
        result = state.Current;
      } else {
        leave = !resync();
      }
    } else if (key.code == kEsc) {
      leave = true;
    } else if (key.code == kAltD) {
      if (!RecordStillListed(pc, list, state.Current) || !DeleteRecord(pc, state.Current, list)) {
        leave = !resync();
      } else {
        SayKept(pc, ++state.Kept);
        if (list.Count == 0) {
          leave = true;
        } else {
          state.PageTop = PageOf(state.Current);
          redraw();
        }
      }
    } else if (key.code == kHome) {
      if (current != 1) {
        state.PageTop = 1;
        state.Current = 1;
        state.Previous = state.Current;
        redraw();
      }
    } else if (key.code == kEnd) {
      if (current != count) {
        state.PageTop = Narrow(count - count % kPageLines + 1);
        state.Current = Narrow(count);
        state.Previous = state.Current;
        redraw();
      }
    } else if (key.code == kPgDn) {
      if (state.PageBottom < count) {
        state.PageTop = Narrow(state.PageBottom + 1);
        state.Current = Narrow(current + kPageLines <= count ? current + kPageLines : count);
        state.Previous = state.Current;
        redraw();
      } else {
        state.Current = Narrow(count);
      }
    } else if (key.code == kPgUp) {
      if (state.PageTop - kPageLines < 1) {
        state.Current = 1;
      } else {
        state.PageTop = Narrow(state.PageTop - kPageLines);
        state.Current = Narrow(current - kPageLines >= 1 ? current - kPageLines : 1);
        state.Previous = state.Current;
        redraw();
      }
    } else if (key.code == kUp) {
      if (current > 1) state.Current = Narrow(current - 1);
    } else if (key.code == kDown) {
      if (current < count) state.Current = Narrow(current + 1);
    } else if (key.code == kFind) {
      mark(find_row.Prompt(list, current, state.LastSearch));
    } else if (key.code == kFindNext) {
      mark(find_row.Again(list, current, state.LastSearch, FindDirection::Forward));
    } else if (key.code == kFindPrevious) {
      mark(find_row.Again(list, current, state.LastSearch, FindDirection::Backward));
    }

    if (state.Current < state.PageTop) {
      state.PageTop = Narrow(state.Current - (kPageLines - 1));
      redraw();
      state.Previous = state.Current;
    }
    if (state.Current > state.PageBottom) {
      state.PageTop = state.Current;
      redraw();
      state.Previous = state.Current;
    }
    if (leave) return result;
  }
}

}  // namespace varnek
