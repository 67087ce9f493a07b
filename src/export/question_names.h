// The questions of a form template and the names of the answer columns.
//
// A template is laid out as the form viewer shows it: each "*" takes the
// form's next answer, up to the 30th, and a Ctrl-Z ends the template. The
// question of an answer is the text before its "*" on the same line: from
// the line's start, the previous "*" or the last ANSI sequence that moves
// the cursor elsewhere, with ANSI sequences and control codes taken out and
// the blanks and frame characters (shades, box drawing, blocks) at both ends
// trimmed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/form_record.h"

namespace varnek {

class QuestionReader {
 public:
  // The template's bytes, in order, in as many pieces as they come.
  void Feed(std::string_view bytes);
  // The rest of the template no longer matters: a Ctrl-Z, or 30 "*" met.
  bool Done() const { return done_; }
  // One question per "*" met, at most 30, in code page 437; empty where the
  // "*" had no text before it.
  const std::vector<std::string>& Questions() const { return questions_; }

 private:
  void Take(std::uint8_t c);
  void Star();
  enum class State { Text, Escape, Sequence };
  State state_ = State::Text;
  bool done_ = false;
  std::string line_;  // the text since the start of the question's line
  std::vector<std::string> questions_;
};

// The answer columns of the configured forms, answers 1 to 30 of form 1
// first: each named by its question where there is one (UTF-8), else
// form<N>_answer<K>. A name taken already, by an earlier column or one of
// `reserved`, regardless of letter case, gets " (2)", " (3)", ... after it.
// `questions[f]` holds form f + 1's questions (possibly fewer than 30).
std::vector<std::string> AnswerColumnNames(
    const std::array<std::vector<std::string>, kFormsPerRecord>& questions, int forms,
    const std::vector<std::string_view>& reserved);

}  // namespace varnek
