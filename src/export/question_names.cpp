#include "export/question_names.h"

#include <algorithm>
#include <set>

namespace varnek {

namespace {

constexpr std::uint8_t kEscape = 27;  // begins an ANSI sequence in a template
constexpr std::uint8_t kCtrlZ = 26;
constexpr std::uint8_t kTab = 9;
constexpr std::size_t kLongestQuestion = 255;

// Blanks and the frame characters around a question on a BBS screen.
bool Trimmed(unsigned char c) { return c == ' ' || c == 0 || c == 255 || (c >= 176 && c <= 223); }

std::string Clean(std::string_view text) {
  while (!text.empty() && Trimmed(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.size() > kLongestQuestion) text.remove_prefix(text.size() - kLongestQuestion);
  while (!text.empty() && Trimmed(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  return std::string(text);
}

// ANSI sequences (by their final byte) that put the cursor somewhere else:
// what follows them is not on the line that came before.
bool MovesAway(std::uint8_t final) {
  return std::string_view("HfABEFJdu").find(static_cast<char>(final)) != std::string_view::npos;
}
// Sequences that move the cursor along the same line.
bool MovesAlong(std::uint8_t final) { return final == 'C' || final == 'D' || final == 'G'; }

std::string Folded(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

void QuestionReader::Feed(std::string_view bytes) {
  for (char c : bytes) {
    if (done_) return;
    Take(static_cast<std::uint8_t>(c));
  }
}

void QuestionReader::Star() {
  questions_.push_back(Clean(line_));
  line_.clear();
  if (questions_.size() == kAnswersPerForm) done_ = true;
}

void QuestionReader::Take(std::uint8_t c) {
  // The form viewer looks for "*" and Ctrl-Z before the console sees the
  // character, so both count even inside an ANSI sequence.
  if (c == kCtrlZ) {
    done_ = true;
    return;
  }
  if (c == '*') {
    Star();
    return;
  }
  switch (state_) {
    case State::Escape:
      state_ = c == '[' ? State::Sequence : State::Text;
      return;
    case State::Sequence:
      if (c >= 0x20 && c <= 0x3F) return;  // parameters
      state_ = State::Text;
      if (c >= 0x40 && c <= 0x7E) {
        if (MovesAway(c)) line_.clear();
        if (MovesAlong(c)) line_ += ' ';
        return;
      }
      break;  // not a sequence after all: the character stands for itself
    case State::Text:
      break;
  }
  if (c == kEscape) {
    state_ = State::Escape;
  } else if (c == '\r' || c == '\n') {
    line_.clear();
  } else if (c == kTab) {
    line_ += ' ';
  } else if (c >= 32 && c != 127) {
    line_ += static_cast<char>(c);
  }
  // Only the end of a long line can be a question.
  if (line_.size() > 4 * kLongestQuestion) line_.erase(0, line_.size() - kLongestQuestion);
}

std::vector<std::string> AnswerColumnNames(
    const std::array<std::vector<std::string>, kFormsPerRecord>& questions, int forms,
    const std::vector<std::string_view>& reserved) {
  std::set<std::string> taken;
  for (std::string_view name : reserved) taken.insert(Folded(name));
  std::vector<std::string> names;
  for (int form = 1; form <= forms; ++form) {
    const auto& asked = questions[static_cast<std::size_t>(form - 1)];
    for (int answer = 1; answer <= kAnswersPerForm; ++answer) {
      const auto k = static_cast<std::size_t>(answer - 1);
      std::string base = k < asked.size() && !asked[k].empty()
                             ? asked[k]
                             : "form" + std::to_string(form) + "_answer" + std::to_string(answer);
      std::string name = base;
      for (int n = 2; taken.count(Folded(name)) != 0; ++n) name = base + " (" + std::to_string(n) + ")";
      taken.insert(Folded(name));
      names.push_back(std::move(name));
    }
  }
  return names;
}

}  // namespace varnek
