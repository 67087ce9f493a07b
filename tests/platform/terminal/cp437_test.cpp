#include "platform/console/cp437.h"

#include <gtest/gtest.h>

#include "platform/terminal/utf8_locale.h"

#include <clocale>
#include <cwchar>
#include <cwctype>
#include <map>

namespace platform {
namespace {

using Cp437Test = Utf8LocaleTest;

TEST_F(Cp437Test, EveryCodeIsOnePrintableColumn) {
  for (int code = 0; code < 256; ++code) {
    char32_t ch = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_FALSE(ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) << "code " << code << " is a control";
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(ch)), 1) << "code " << code << " U+" << std::hex << unsigned(ch);
    EXPECT_FALSE(std::iswcntrl(static_cast<wint_t>(ch))) << "code " << code;
  }
}

TEST_F(Cp437Test, KnownGlyphs) {
  const std::map<int, char32_t> known = {
      {0, U' '},      {1, U'☺'},   {2, U'☻'},   {3, U'♥'},   {7, U'•'},   {8, U'◘'},   {10, U'◙'},
      {13, U'♪'},     {16, U'►'},  {24, U'↑'},  {27, U'←'},  {31, U'▼'},  {32, U' '},  {65, U'A'},
      {126, U'~'},    {127, U'⌂'}, {128, U'Ç'}, {155, U'¢'}, {158, U'₧'}, {160, U'á'}, {164, U'ñ'},
      {167, U'º'},    {170, U'¬'}, {176, U'░'}, {179, U'│'}, {196, U'─'}, {201, U'╔'}, {206, U'╬'},
      {219, U'█'},    {224, U'α'}, {225, U'ß'}, {227, U'π'}, {230, U'µ'}, {236, U'∞'}, {249, U'∙'},
      {250, U'·'},    {254, U'■'}, {255, U' '},
  };
  for (const auto& [code, ch] : known)
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(code)), ch) << "code " << code;
}

TEST_F(Cp437Test, RoundTripForEveryCodeButTheBlanks) {
  for (int code = 1; code < 255; ++code) {
    auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    ASSERT_TRUE(back.has_value()) << "code " << code;
    EXPECT_EQ(*back, code);
  }
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
}

TEST_F(Cp437Test, OtherSpellingsAndCharactersOutsideTheCodePage) {
  EXPECT_EQ(UnicodeToCp437(U'\u00A0'), 255);  // no-break space
  EXPECT_EQ(UnicodeToCp437(U'β'), 225);
  EXPECT_EQ(UnicodeToCp437(U'μ'), 230);
  EXPECT_EQ(UnicodeToCp437(U'Ω'), 234);
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'ł'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'\U0001F600'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'\0'), std::nullopt);
}

}  // namespace
}  // namespace platform
