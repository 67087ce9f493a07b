// A test that judges glyph widths runs in the C.UTF-8 locale.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

class Utf8LocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  }
  void TearDown() override { std::setlocale(LC_CTYPE, old_.c_str()); }

 private:
  std::string old_;
};
