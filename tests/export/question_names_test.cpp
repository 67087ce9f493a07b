// The questions read from form templates, and the names of the answer
// columns made from them.
#include "export/question_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using varnek::AnswerColumnNames;
using varnek::QuestionReader;

struct TemplateCase {
  std::string name;
  std::string bytes;
  std::vector<std::string> questions;
};

TEST(QuestionReader, TakesTheTextBeforeEachStarOnItsLine) {
  const std::string esc = "\x1B[";
  const TemplateCase cases[] = {
      {"plain lines", "  1. How old are you?      *\r\n  2. Name:\t*\r\n", {"1. How old are you?", "2. Name:"}},
      {"colours", esc + "1;33mName:" + esc + "0m *\r\n", {"Name:"}},
      {"cursor positioning starts a new line",
       esc + "2J" + esc + "1;1H\xDA\xC4\xC4\xBF" + esc + "5;3H\xB3" + esc + "5;10HCity: " + esc + "1;37m*",
       {"City:"}},
      {"cursor forward is a blank", "Age:" + esc + "2C*" + "A" + esc + "3CB*", {"Age:", "A B"}},
      {"two on a line", "First: * Second: *", {"First:", "Second:"}},
      {"nothing before the star", "*\r\n   *", {"", ""}},
      {"frame characters around", "\xBA Name: *  \xBA\r\n\xDB\xDB Title \xDB\xB2*", {"Name:", "Title"}},
      {"control codes taken out", "N\x01" "a\x08me: *", {"Name:"}},
      {"LF alone ends a line", "X\nY: *", {"Y:"}},
      {"Ctrl-Z ends the template", "A: *\x1A" "B: *", {"A:"}},
      {"a star inside a sequence counts", esc + "1*mQ: *", {"", "Q:"}},
      {"an escape that is no sequence", "\x1B" "cR: *", {"R:"}},
      {"accents stay", "Ciudad/Pa\xA1s: *", {"Ciudad/Pa\xA1s:"}},
      {"no star", "Thank you!\r\n", {}},
  };
  for (const TemplateCase& c : cases) {
    QuestionReader whole;
    whole.Feed(c.bytes);
    EXPECT_EQ(whole.Questions(), c.questions) << c.name;
    QuestionReader bytewise;  // the same, however the template is cut up
    for (char b : c.bytes) bytewise.Feed(std::string(1, b));
    EXPECT_EQ(bytewise.Questions(), c.questions) << c.name << " (byte by byte)";
  }
}

TEST(QuestionReader, StopsAtThe30thStarAndKeepsTheEndOfALongLine) {
  QuestionReader reader;
  for (int i = 1; i <= 31; ++i) reader.Feed("Q" + std::to_string(i) + ": *\r\n");
  ASSERT_EQ(reader.Questions().size(), 30u);
  EXPECT_EQ(reader.Questions().back(), "Q30:");
  EXPECT_TRUE(reader.Done());

  QuestionReader long_line;
  long_line.Feed(std::string(2000, 'x') + " What is your favourite colour? *");
  ASSERT_EQ(long_line.Questions().size(), 1u);
  const std::string& q = long_line.Questions()[0];
  EXPECT_EQ(q.size(), 255u);
  EXPECT_TRUE(q.ends_with(" What is your favourite colour?")) << q;
  EXPECT_FALSE(long_line.Done());
}

std::string Fallback(int form, int answer) {
  return "form" + std::to_string(form) + "_answer" + std::to_string(answer);
}

TEST(AnswerColumnNames, QuestionsOrFallbacksAndEveryNameOnce) {
  std::array<std::vector<std::string>, 3> questions;
  questions[0] = {"Name", "form1_answer3", "", "City"};
  questions[1] = {"city", "Rating (1-10):", "Rating (1-10):"};
  const std::vector<std::string> names = AnswerColumnNames(questions, 3, {"record", "name"});
  ASSERT_EQ(names.size(), 90u);
  EXPECT_EQ(names[0], "Name (2)") << "the column \"name\" comes first, whatever its case";
  EXPECT_EQ(names[1], "form1_answer3");
  EXPECT_EQ(names[2], "form1_answer3 (2)");
  EXPECT_EQ(names[3], "City");
  EXPECT_EQ(names[4], Fallback(1, 5));
  EXPECT_EQ(names[29], Fallback(1, 30));
  EXPECT_EQ(names[30], "city (2)");
  EXPECT_EQ(names[31], "Rating (1-10):");
  EXPECT_EQ(names[32], "Rating (1-10): (2)");
  EXPECT_EQ(names[33], Fallback(2, 4));
  EXPECT_EQ(names[60], Fallback(3, 1)) << "a form without questions";
  EXPECT_TRUE(AnswerColumnNames(questions, 0, {}).empty());
  EXPECT_EQ(AnswerColumnNames(questions, 1, {}).size(), 30u) << "only the configured forms";
}

}  // namespace
