// Names for the rows of a table of cases, as GoogleTest and CTest show
// them: the words a row prints (its PrintTo) run together, each word begun
// with a capital, only letters and digits kept ("a key at 250 ms" is
// AKeyAt250Ms), so that a row is named by what it is, not by its index or
// its bytes.
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::Values(...), testing_support::NameOfRow());
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace testing_support {

inline std::string RowName(std::string_view words) {
  std::string name;
  bool word_start = true;
  for (char c : words) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u)) {
      word_start = true;
      continue;
    }
    name += word_start ? static_cast<char>(std::toupper(u)) : c;
    word_start = false;
  }
  return name;
}

// The name generator: a row's PrintTo, as a name.
struct NameOfRow {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return RowName(::testing::PrintToString(info.param));
  }
};

}  // namespace testing_support
