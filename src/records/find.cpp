#include "records/find.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/console/colors.h"
#include "screen/line_input.h"

namespace varnek {

namespace {

namespace color = platform::color;

// Code page 437's capitals that have a small letter in the code page too,
// beside A-Z.
constexpr std::pair<std::uint8_t, std::uint8_t> kCapitalPairs[] = {
    {0x80, 0x87},  // C with cedilla
    {0x9A, 0x81},  // u with diaeresis
    {0x90, 0x82},  // e with acute
    {0x8E, 0x84},  // a with diaeresis
    {0x8F, 0x86},  // a with ring
    {0x92, 0x91},  // ae
    {0x99, 0x94},  // o with diaeresis
    {0xA5, 0xA4},  // n with tilde
    {0xE4, 0xE5},  // sigma
    {0xE8, 0xED},  // phi
};

constexpr std::array<std::uint8_t, 256> kFolded = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<std::uint8_t>(c);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<std::uint8_t>(c - 'A' + 'a');
  for (const auto& [capital, small] : kCapitalPairs) t[capital] = small;
  return t;
}();

constexpr int kPromptRow = 25;
constexpr int kPromptColumn = 2;
// Column 80 of row 25 is never written: a character there scrolls the screen.
constexpr int kRowWidth = platform::kColumns - 1;
constexpr std::uint8_t kLabelColor = color::kLightCyan;
constexpr std::uint8_t kTextColor = color::kWhite;
constexpr std::uint8_t kWhyColor = color::kLightRed;  // as the list's other notes
constexpr char kBell = 7;  // the console rings it
constexpr std::string_view kLabel = "Find: ";
constexpr std::string_view kNotFound = "not found";

// The name as the list shows it: up to its last character that is not blank.
std::size_t ShownLength(const char (&name)[kUserNameLength]) {
  std::size_t length = kUserNameLength;
  while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == '\0')) --length;
  return length;
}

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::uint8_t FoldCase(std::uint8_t code) { return kFolded[code]; }

bool NameHolds(const char (&name)[kUserNameLength], std::string_view text) {
  const std::size_t length = ShownLength(name);
  if (text.size() > length) return false;
  for (std::size_t at = 0; at + text.size() <= length; ++at) {
    std::size_t k = 0;
    while (k < text.size() && FoldCase(static_cast<std::uint8_t>(name[at + k])) ==
                                  FoldCase(static_cast<std::uint8_t>(text[k])))
      ++k;
    if (k == text.size()) return true;
  }
  return false;
}

std::int32_t FindName(const NameList& list, std::int32_t from, std::string_view text, FindDirection direction) {
  // Forward: the first holder after `from`, else the first of all. Backward:
  // the last holder before `from`, else the last of all.
  std::int32_t first = 0, last_before = 0, last = 0;
  std::int32_t record = 1;
  for (const NameNode* node = list.Head; node != nullptr && record <= list.Count; node = node->Next, ++record) {
    if (!NameHolds(node->UserName, text)) continue;
    if (direction == FindDirection::Forward) {
      if (record > from) return record;
      if (first == 0) first = record;
    } else {
      if (record < from) last_before = record;
      last = record;
    }
  }
  if (direction == FindDirection::Forward) return first;
  return last_before != 0 ? last_before : last;
}

std::int32_t FindRow::Prompt(const NameList& list, std::int32_t current, SearchText& last) {
  Open("");
  platform::String typed;
  if (ReadNameText(pc_, typed, kUserNameLength) == EntryEnd::Cancelled || typed.empty()) {
    Close();
    return 0;
  }
  if (AllDigits(typed.view())) {
    const std::uint32_t number = DigitsValue(typed);
    if (number >= 1 && number <= static_cast<std::uint32_t>(list.Count)) {
      Close();
      return static_cast<std::int32_t>(number);
    }
    SayWhy("no such record: 1 to " + std::to_string(list.Count));
    return 0;
  }
  last.Assign(typed.view());
  return Search(list, current, last, FindDirection::Forward);
}

std::int32_t FindRow::Again(const NameList& list, std::int32_t current, const SearchText& last,
                            FindDirection direction) {
  if (last.empty()) {
    pc_.Write(kBell);
    return 0;
  }
  return Search(list, current, last, direction);
}

std::int32_t FindRow::Search(const NameList& list, std::int32_t current, const SearchText& text,
                             FindDirection direction) {
  const std::int32_t found = FindName(list, current, text.view(), direction);
  if (found != 0) {
    Close();
    return found;
  }
  if (!open_) Open(text.view());
  SayWhy(kNotFound);
  return 0;
}

// Keeps row 25 and what the console had set, blanks the row and writes the
// prompt with `text` after it; the cursor ends after the text.
void FindRow::Open(std::string_view text) {
  std::memcpy(cells_.data(), pc_.VideoMemory() + (kPromptRow - 1) * kRowBytes, kRowBytes);
  cursor_x_ = pc_.WhereX();
  cursor_y_ = pc_.WhereY();
  attr_ = pc_.TextAttr();
  open_ = true;
  pc_.TextColor(kTextColor);
  pc_.TextBackground(color::kBlack);
  pc_.GotoXY(1, kPromptRow);
  pc_.Write(std::string(kRowWidth, ' '));
  pc_.GotoXY(kPromptColumn, kPromptRow);
  pc_.TextColor(kLabelColor);
  pc_.Write(kLabel);
  pc_.TextColor(kTextColor);
  pc_.Write(text);
}

// A beep, and after the prompt's text why the marker stays.
void FindRow::SayWhy(std::string_view why) {
  pc_.Write(kBell);
  pc_.TextColor(kWhyColor);
  pc_.Write(std::string_view("  "));
  pc_.Write(why);
}

void FindRow::Close() {
  if (!open_) return;
  std::memcpy(pc_.VideoMemory() + (kPromptRow - 1) * kRowBytes, cells_.data(), kRowBytes);
  pc_.GotoXY(cursor_x_, cursor_y_);
  pc_.SetTextAttr(attr_);
  open_ = false;
}

}  // namespace varnek
