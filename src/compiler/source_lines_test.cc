#include "compiler/source_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The state of one compile, as the passes share it.
SourceLines lines;

std::vector<std::string> Words() {
  std::vector<std::string> words;
  for (int i = 1; i <= lines.WordCount; ++i) words.push_back(lines.LineWords[i]);
  return words;
}

TEST(SplitLineTest, SplitsIntoUpperCaseWords) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {" \t \t", {}},
      {"; a comment", {}},
      {"  \t; an indented comment", {}},
      {";", {}},
      {"4C 4", {"4C", "4"}},
      {"4c\t4", {"4C", "4"}},
      {"  mov    x1  \t 2  ", {"MOV", "X1", "2"}},
      {"4C+,8", {"4C+,8"}},
      {"   " + std::string(120, 'z'), {std::string(100, 'Z')}},  // only blanks and tabs separate
      {"P 2 ; rest", {"P", "2", ";", "REST"}},                   // a later ";" is an ordinary word
      {":loop", {":LOOP"}},
      {"a\x84z", {"A\x84Z"}},  // code-page letters keep their case
      {std::string(100, 'A'), {std::string(100, 'A')}},
      // Only 100 characters from the first non-blank one count.
      {"   " + std::string(99, 'B') + "CDE", {std::string(99, 'B') + "C"}},
      {std::string(98, 'B') + " CD", {std::string(98, 'B'), "C"}},
      // Cut inside a run of blanks: the blanks left at the end make one
      // empty word, which counts.
      {"A" + std::string(120, ' ') + "B", {"A", ""}},
      // The words after the tenth are ignored.
      {"1 2 3 4 5 6 7 8 9 10 11 12", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
  };
  for (const auto& c : cases) {
    // The first word alone comes out as the split makes it.
    EXPECT_EQ(lines.FirstWord(c.line), c.words.empty() ? "" : c.words[0]) << '"' << c.line << '"';
    EXPECT_EQ(lines.SplitLine(c.line), c.words.size()) << '"' << c.line << '"';
    EXPECT_EQ(Words(), c.words) << '"' << c.line << '"';
  }
}

TEST(SplitLineTest, WordsAfterTheLastAreEmpty) {
  lines.SplitLine("MOV X1 2 A B C D E F G");
  ASSERT_EQ(lines.WordCount, 10);
  EXPECT_EQ(lines.SplitLine("JMP"), 1);
  for (int i = 2; i <= kMaxWords; ++i) EXPECT_EQ(lines.LineWords[i], "") << "word " << i;
  EXPECT_EQ(lines.SplitLine("; nothing"), 0);
  EXPECT_EQ(lines.LineWords[1], "");
}

class LabelTableTest : public ::testing::Test {
 protected:
  void SetUp() override { lines = SourceLines(); }
};

TEST_F(LabelTableTest, LooksUpTheWholeWord) {
  lines.SplitLine(":loop");
  ASSERT_TRUE(lines.DefineLabel(lines.LineWords[1], 7));
  EXPECT_EQ(lines.LabelTable[0].Name, ":LOOP");
  struct Case {
    std::string word;
    uint16_t value;
  } cases[] = {
      {":LOOP", 7}, {"LOOP", 0},  // the colon is part of the name
      {":LOO", 0},  {":LOOPS", 0}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(lines.LabelValue(c.word), c.value) << c.word;
}

TEST_F(LabelTableTest, KeepsTenCharactersOfAName) {
  ASSERT_TRUE(lines.DefineLabel(":ABCDEFGHIJKL", 3));
  EXPECT_EQ(lines.LabelTable[0].Name, ":ABCDEFGHI");
  EXPECT_EQ(lines.LabelValue(":ABCDEFGHI"), 3);
  EXPECT_EQ(lines.LabelValue(":ABCDEFGHIJKL"), 0);  // the full name never finds it
}

TEST_F(LabelTableTest, FirstDefinitionWinsAndTheTableHolds255) {
  ASSERT_TRUE(lines.DefineLabel(":A", 1));
  ASSERT_TRUE(lines.DefineLabel(":A", 2));
  EXPECT_EQ(lines.LabelValue(":A"), 1);
  lines.LabelCount = 0;
  for (int i = 0; i < kMaxLabels; ++i) {
    ASSERT_TRUE(lines.DefineLabel(":L" + std::to_string(i), static_cast<uint16_t>(i + 1))) << i;
  }
  EXPECT_EQ(lines.LabelCount, 255);
  EXPECT_FALSE(lines.DefineLabel(":FULL", 1));
  EXPECT_EQ(lines.LabelCount, 255);
  EXPECT_EQ(lines.LabelValue(":FULL"), 0);
  EXPECT_EQ(lines.LabelValue(":L254"), 255);
}

TEST(OperandTest, RegisterNumber) {
  struct Case {
    std::string word;
    int number;
  } cases[] = {
      {"X1", 1},  {"X15", 15},       {"X07", 7}, {"X+3", 3}, {"X$F", 15}, {"X", 0},
      {"X0", 0},  {"XA", 0},         {"R1", 0},  {"", 0},    {"X16", 0},  {"X99999", 0},
      {"X-1", 0}, {"X$FFFFFFF1", 0}, {"X1 ", 0}, {"1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RegisterNumber(c.word), c.number) << c.word;
}

TEST(OperandTest, SpeedValue) {
  struct Case {
    std::string word;
    int speed;
  } cases[] = {
      {"HYPERFAST", 1}, {"FAST", 2}, {"NORMAL", 3}, {"SLOW", 4}, {"SLOWEST", 5}, {"HYPERSLOW", 6},
      {"2", 3},         {"", 3},     {"SLO", 3},    {"slow", 3},  // words come upper-cased
  };
  for (const auto& c : cases) EXPECT_EQ(SpeedValue(c.word), c.speed) << c.word;
}

}  // namespace
