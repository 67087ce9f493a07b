// Finding a caller in the list: the name search over the list in memory, and
// the Find prompt on row 25 of the list screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/runtime/pc.h"
#include "platform/runtime/types.h"
#include "records/form_record.h"

namespace varnek {

// The text of the last search of the run, which n and N search for again;
// empty before the first.
using SearchText = platform::ShortString<kUserNameLength>;

enum class FindDirection { Forward, Backward };

// The character a search compares in place of `code`: a capital letter as
// its small letter where code page 437 has both (A-Z, and Ç, Ü, É, Ä, Å, Æ,
// Ö, Ñ, Σ, Φ); every other character, a small letter without a capital
// (ß, à, â, ...) among them, as itself.
std::uint8_t FoldCase(std::uint8_t code);

// Whether the name, up to its last non-blank, holds `text` with case ignored.
// An empty text is held by every name.
bool NameHolds(const char (&name)[kUserNameLength], std::string_view text);

// The record whose name holds `text`, looking from the record after `from`
// on, past the last record to the first (Forward), or from the record before
// it back, past the first record to the last (Backward); `from` itself is
// looked at last. 0 when no name holds it. One walk of the list at most.
std::int32_t FindName(const NameList& list, std::int32_t from, std::string_view text, FindDirection direction);

// Row 25 of the list screen while the Find prompt covers it. Each search
// gives the record to mark, or 0 when the marker stays; then a beep has rung
// and, but for n or N before any search, the row says why until Close. Close
// puts the row back as it was (its characters and colours), and the cursor's
// place and the console's colours with it.
class FindRow {
 public:
  explicit FindRow(platform::Pc& pc) : pc_(pc) {}
  FindRow(const FindRow&) = delete;
  FindRow& operator=(const FindRow&) = delete;

  // `/`: "Find: " and a line of up to 25 characters. Digits alone name a
  // record (1 to Count); any other text is searched for forward from
  // `current` and kept in `last`. Esc, or Enter on an empty line, closes it.
  std::int32_t Prompt(const NameList& list, std::int32_t current, SearchText& last);
  // n and N: `last` again, forward or backward from `current`.
  std::int32_t Again(const NameList& list, std::int32_t current, const SearchText& last, FindDirection direction);
  void Close();

 private:
  std::int32_t Search(const NameList& list, std::int32_t current, const SearchText& text, FindDirection direction);
  void Open(std::string_view text);
  void SayWhy(std::string_view why);

  static constexpr std::size_t kRowBytes = platform::kColumns * 2;  // a character and its attribute for each column

  platform::Pc& pc_;
  bool open_ = false;
  std::array<std::uint8_t, kRowBytes> cells_{};  // the row as it was
  int cursor_x_ = 1;
  int cursor_y_ = 1;
  std::uint8_t attr_ = 0;
};

}  // namespace varnek
