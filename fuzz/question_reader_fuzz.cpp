// The questions of arbitrary templates: at most 30, each at most 255
// characters with no control code and no blank at either end, the same
// however the bytes are cut up, and column names that are all different.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "export/export_text.h"
#include "export/question_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  varnek::QuestionReader whole;
  whole.Feed(bytes);
  varnek::QuestionReader pieces;
  for (std::size_t at = 0; at < bytes.size(); at += 7) pieces.Feed(bytes.substr(at, 7));
  if (whole.Questions() != pieces.Questions() || whole.Done() != pieces.Done()) std::abort();
  if (whole.Questions().size() > 30) std::abort();
  const varnek::Cp437Text text;
  std::array<std::vector<std::string>, varnek::kFormsPerRecord> questions;
  for (const std::string& q : whole.Questions()) {
    if (q.size() > 255) std::abort();
    for (char c : q)
      if (static_cast<unsigned char>(c) < 32 || c == 127) std::abort();
    if (!q.empty() && (q.front() == ' ' || q.back() == ' ')) std::abort();
    questions[0].push_back(text.Utf8(q));
    questions[2].push_back(text.Utf8(q));
  }
  const std::vector<std::string> names = varnek::AnswerColumnNames(questions, 3, {"record", "name"});
  std::set<std::string> seen(names.begin(), names.end());
  if (names.size() != 90 || seen.size() != 90) std::abort();
  return 0;
}
