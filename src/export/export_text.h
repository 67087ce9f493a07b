// Text out of the board for other programs: code page 437 to UTF-8, CSV
// fields (RFC 4180) and JSON strings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace varnek {

// Code page 437 text as UTF-8, with the glyphs the terminal shows: control
// codes as the PC's symbols, NUL and 255 as blanks. CR and LF stay line
// breaks, as the console output acts on them when an answer is shown.
class Cp437Text {
 public:
  Cp437Text();
  void Append(std::string& out, std::string_view cp437) const;
  std::string Utf8(std::string_view cp437) const {
    std::string out;
    Append(out, cp437);
    return out;
  }

 private:
  std::array<std::array<char, 3>, 256> bytes_{};
  std::array<std::uint8_t, 256> sizes_{};
};

// One CSV field: quoted when it holds a comma, a quote or a line break, with
// quotes doubled. Text that a spreadsheet would run as a formula (starting
// with =, +, -, @, a tab or a CR) gets a leading apostrophe, so that it is
// shown as text.
void AppendCsvField(std::string& out, std::string_view utf8);

// A JSON string, quotes included: quote and backslash escaped, and every
// control character as an escape.
void AppendJsonString(std::string& out, std::string_view utf8);

// Text with the trailing blanks (and NULs, which show as blanks) of a
// blank-padded field dropped.
std::string_view TrimPadding(std::string_view field);

}  // namespace varnek
