// Text out of the board: code page 437 to UTF-8 with the terminal's glyphs,
// CSV fields and JSON strings.
#include "export/export_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using varnek::AppendCsvField;
using varnek::AppendJsonString;
using varnek::Cp437Text;

TEST(ExportText, CodePage437BecomesTheGlyphsTheTerminalShows) {
  const Cp437Text text;
  const std::pair<std::string, std::string> cases[] = {
      {"plain ASCII ~", "plain ASCII ~"},
      {"\x80\x81\xA4\xE1\xFB", "Çüñß√"},
      {"\xB0\xC4\xDB\xFE", "░─█■"},
      {std::string("\x00\xFF", 2), "  "},          // NUL and 255 show as blanks
      {"\x01\x07\x09\x1A\x1B\x7F", "☺•○→←⌂"},      // control codes as the PC's symbols
      {"one\r\ntwo", "one\r\ntwo"},                // line breaks stay line breaks
      {"", ""},
  };
  for (const auto& [cp437, utf8] : cases) EXPECT_EQ(text.Utf8(cp437), utf8) << cp437;
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // What comes out holds no control character but the line breaks: the CSV
  // and JSON writers have nothing else to guard against.
  for (char c : text.Utf8(all)) {
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u == '\r' || u == '\n' || (u >= 0x20 && u != 0x7F)) << static_cast<int>(u);
  }
}

TEST(ExportText, CsvFieldsAreQuotedOnlyWhereNeededAndFormulasAreShownAsText) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a, b", "\"a, b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"lf\nonly", "\"lf\nonly\""},
      {"=SUM(A1:A9)", "'=SUM(A1:A9)"},
      {"+1 555 0100", "'+1 555 0100"},
      {"-5", "'-5"},
      {"@home", "'@home"},
      {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
      {"a=b", "a=b"},  // only a leading sign is a formula
      {"Ça, va", "\"Ça, va\""},
  };
  for (const auto& [field, csv] : cases) {
    std::string out;
    AppendCsvField(out, field);
    EXPECT_EQ(out, csv) << field;
  }
}

TEST(ExportText, JsonStringsEscapeQuotesBackslashesAndEveryControlCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
      {"a\r\nb\tc", "\"a\\r\\nb\\tc\""},
      {std::string("\x00\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
      {"\b\f", "\"\\b\\f\""},
      {"Ñ/→", "\"Ñ/→\""},
  };
  for (const auto& [text, json] : cases) {
    std::string out;
    AppendJsonString(out, text);
    EXPECT_EQ(out, json) << text;
  }
}

TEST(ExportText, PaddingIsTrimmedFromTheEndOnly) {
  EXPECT_EQ(varnek::TrimPadding("  BOSTON, MA   "), "  BOSTON, MA");
  EXPECT_EQ(varnek::TrimPadding(std::string_view("NAME \0 \0", 8)), "NAME");
  EXPECT_EQ(varnek::TrimPadding("    "), "");
}

}  // namespace
