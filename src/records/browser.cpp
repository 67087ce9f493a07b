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

namespace {

// One call of the browser: the keys it takes, each one's action, and what
// it keeps from one key to the next.
class ListBrowser {
 public:
  ListBrowser(platform::Pc& pc, BrowserState& state, NameList& list)
      : pc_(pc), state_(state), list_(list), find_row_(pc) {}

  std::int16_t Run() {
    pc_.TextColor(kLineColor);
    pc_.TextBackground(color::kBlack);
    DrawListScreen(pc_);
    Redraw();
    while (!leave_) {
      BlankPreviousMarker();
      const Action action = ReadAction();
      ClearNote();
      (this->*action)();
      KeepOnPage();
    }
    return result_;
  }

 private:
  using Action = void (ListBrowser::*)();
  struct KeyAction {
    Key key;
    Action action;
  };
  static const KeyAction kKeys[];

  // The actions of the keys.
  void View();
  void Quit() { Leave(0); }
  void Delete();
  void First();
  void Last();
  void NextPage();
  void PreviousPage();
  void Up() {
    if (state_.Current > 1) state_.Current = Narrow(state_.Current - 1);
  }
  void Down() {
    if (state_.Current < list_.Count) state_.Current = Narrow(state_.Current + 1);
  }
  void Find() { Mark(find_row_.Prompt(list_, state_.Current, state_.LastSearch)); }
  void FindNext() { Mark(find_row_.Again(list_, state_.Current, state_.LastSearch, FindDirection::Forward)); }
  void FindPrevious() { Mark(find_row_.Again(list_, state_.Current, state_.LastSearch, FindDirection::Backward)); }

  Action ReadAction();

  void BlankPreviousMarker() {
    pc_.TextColor(kLineColor);
    pc_.GotoXY(kMarkerLeft, ListRow(state_.Previous));
    pc_.Write(' ');
    pc_.GotoXY(kMarkerRight, ListRow(state_.Previous));
    pc_.Write(' ');
  }

  // The note of a reload stands until the next key.
  void ClearNote() {
    if (!note_shown_) return;
    ShowNote(pc_, std::string(kReloadedNote.size(), ' '));
    note_shown_ = false;
  }

  void Redraw() { state_.PageBottom = DrawListPage(pc_, list_.Head, state_.PageTop); }

  // Another page, with the marker on `current`.
  void Turn(std::int32_t top, std::int32_t current) {
    state_.PageTop = Narrow(top);
    state_.Current = Narrow(current);
    state_.Previous = state_.Current;
    Redraw();
  }

  // A record found: marked, on the page that holds it.
  void Mark(std::int32_t record) {
    if (record == 0) return;
    state_.Current = Narrow(record);
    if (PageOf(record) == state_.PageTop) return;
    state_.PageTop = PageOf(record);
    state_.Previous = state_.Current;
    Redraw();
  }

  // The marker moved off the page: the page that shows it.
  void KeepOnPage() {
    if (state_.Current < state_.PageTop) {
      state_.PageTop = Narrow(state_.Current - (kPageLines - 1));
      Redraw();
      state_.Previous = state_.Current;
    }
    if (state_.Current > state_.PageBottom) {
      state_.PageTop = state_.Current;
      Redraw();
      state_.Previous = state_.Current;
    }
  }

  void Leave(std::int16_t result) {
    leave_ = true;
    result_ = result;
  }

  // Another program changed RECORDS.DAT under the list: the list is made anew
  // from the file, the marker kept within it on the page that holds it, with
  // a note beside it. The browser ends when no record is left.
  void ReloadOrLeave() {
    ReloadNameList(pc_, list_);
    if (list_.Count == 0) {
      Leave(0);
      return;
    }
    state_.Current = Narrow(std::clamp<std::int32_t>(state_.Current, 1, list_.Count));
    state_.Previous = state_.Current;
    state_.PageTop = PageOf(state_.Current);
    Redraw();
    ShowNote(pc_, kReloadedNote);
    note_shown_ = true;
  }

  platform::Pc& pc_;
  BrowserState& state_;
  NameList& list_;
  FindRow find_row_;
  bool note_shown_ = false;
  bool leave_ = false;
  std::int16_t result_ = 0;
};

// The keys the list takes. Enter and Esc count with a 0 before them too; any
// other key counts only as itself, plain or extended.
const ListBrowser::KeyAction ListBrowser::kKeys[] = {
    {{kEnter, false}, &ListBrowser::View},
    {{kEnter, true}, &ListBrowser::View},
    {{kEsc, false}, &ListBrowser::Quit},
    {{kEsc, true}, &ListBrowser::Quit},
    {{kAltD, true}, &ListBrowser::Delete},
    {{kHome, true}, &ListBrowser::First},
    {{kEnd, true}, &ListBrowser::Last},
    {{kPgDn, true}, &ListBrowser::NextPage},
    {{kPgUp, true}, &ListBrowser::PreviousPage},
    {{kUp, true}, &ListBrowser::Up},
    {{kDown, true}, &ListBrowser::Down},
    {{kFind, false}, &ListBrowser::Find},
    {{kFindNext, false}, &ListBrowser::FindNext},
    {{kFindPrevious, false}, &ListBrowser::FindPrevious},
};

// The marker pulses until a key comes; keys without an action are passed
// over, and each ends what a search said.
ListBrowser::Action ListBrowser::ReadAction() {
  for (;;) {
    PulseMarker(pc_, state_.Current);
    state_.Previous = state_.Current;
    const Key key = ReadListKey(pc_);
    find_row_.Close();
    for (const KeyAction& k : kKeys)
      if (k.key.code == key.code && k.key.extended == key.extended) return k.action;
  }
}

// Enter: the record under the marker is viewed, when the file still holds
// it there.
void ListBrowser::View() {
  if (RecordStillListed(pc_, list_, state_.Current))
    Leave(state_.Current);
  else
    ReloadOrLeave();
}

// Alt-D: the record under the marker goes, when the file still holds it
// there; the page that holds the marker is drawn again.
void ListBrowser::Delete() {
  if (!RecordStillListed(pc_, list_, state_.Current) || !DeleteRecord(pc_, state_.Current, list_)) {
    ReloadOrLeave();
    return;
  }
  SayKept(pc_, ++state_.Kept);
  if (list_.Count == 0) {
    Leave(0);
    return;
  }
  state_.PageTop = PageOf(state_.Current);
  Redraw();
}

// Home: the first page, on the first record.
void ListBrowser::First() {
  if (state_.Current != 1) Turn(1, 1);
}

// End: the last page, on the last record.
void ListBrowser::Last() {
  const std::int32_t count = list_.Count;
  if (state_.Current != count) Turn(count - count % kPageLines + 1, count);
}

// PgDn: the next page, the marker 20 records on (or on the last); on the
// last page, the last record.
void ListBrowser::NextPage() {
  const std::int32_t count = list_.Count;
  if (state_.PageBottom < count)
    Turn(state_.PageBottom + 1, std::min<std::int32_t>(state_.Current + kPageLines, count));
  else
    state_.Current = Narrow(count);
}

// PgUp: the page before, the marker 20 records back (or on the first); on
// the first page, the first record.
void ListBrowser::PreviousPage() {
  if (state_.PageTop - kPageLines < 1)
    state_.Current = 1;
  else
    Turn(state_.PageTop - kPageLines, std::max<std::int32_t>(state_.Current - kPageLines, 1));
}

}  // namespace

std::int16_t BrowseList(platform::Pc& pc, BrowserState& state, NameList& list) {
  if (list.Count <= 0 || list.Head == nullptr) return 0;
  return ListBrowser(pc, state, list).Run();
}

}  // namespace varnek
