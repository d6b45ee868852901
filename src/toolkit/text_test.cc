#include "toolkit/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct StrCase {
  std::string input;
  std::string expected;
};

TEST(TextTest, UpperStrChangesAsciiLettersOnly) {
  const StrCase cases[] = {
      {"abc xyz", "ABC XYZ"},
      {"a1b2\x84z", "A1B2\x84Z"},  // the code-page letter a-umlaut stays
      {"", ""},
      {"{`@[", "{`@["},  // the neighbours of a..z and A..Z
  };
  for (const auto& c : cases) EXPECT_EQ(UpperStr(c.input), c.expected) << c.input;
}

TEST(TextTest, PadStrCutsOrPads) {
  EXPECT_EQ(PadStr("ABC", 5), "ABC  ");
  EXPECT_EQ(PadStr("ABCDEF", 3), "ABC");
  EXPECT_EQ(PadStr("ABC", 0), "");
  EXPECT_EQ(CharStr('x', 3), "xxx");
  EXPECT_EQ(SpaceStr(2), "  ");
}

TEST(TextTest, NumStrKeepsTheLastWidthCharactersOfA20CharacterField) {
  struct Case {
    int32_t value;
    int width;
    std::string expected;
  } cases[] = {
      {42, 5, "   42"}, {1234, 2, "34"},
      {-42, 2, "42"},   {-42, 3, "-42"},
      {7, 0, ""},       {7, 25, std::string(19, ' ') + "7"},
      {0, 4, "   0"},   {-2147483647 - 1, 11, "-2147483648"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumStr(c.value, c.width), c.expected) << c.value << " width " << c.width;
  }
}

TEST(TextTest, StrToNum) {
  struct Case {
    std::string text;
    int32_t expected;
  } cases[] = {
      {"  12", 12},
      {"+7", 7},
      {"-7", -7},
      {"12 ", 0},
      {"1.5", 0},
      {"", 0},
      {"-", 0},
      {"+", 0},
      {"$", 0},
      {"-$", 0},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$000000FFFFFFFF", -1},  // leading zeros are not significant
      {"$100000000", 0},        // 33 bits
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", 0},
      {"-2147483647", -2147483647},
      {"99999999999", 0},
      {"0012", 12},
      {"\t12", 0},  // a tab is no blank
      {"1 2", 0},
      {"$G", 0},
      {"--1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToNum(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TextTest, Trims) {
  const std::string long150(150, 'x');
  const std::string long120(120, 'y');
  const StrCase left[] = {
      {"   ", " "}, {"  ab ", "ab "}, {"", ""}, {long150, long150.substr(0, 100)}, {"a", "a"}};
  for (const auto& c : left) EXPECT_EQ(TrimLeft(c.input), c.expected) << '"' << c.input << '"';
  const StrCase right[] = {{"   ", ""}, {" ab  ", " ab"}, {"", ""}, {long150, long150}};
  for (const auto& c : right) EXPECT_EQ(TrimRight(c.input), c.expected) << '"' << c.input << '"';
  const StrCase both[] = {
      {"   ", ""}, {"  ab  ", "ab"}, {"  " + long120 + "  ", long120.substr(0, 100)}};
  for (const auto& c : both) EXPECT_EQ(TrimBoth(c.input), c.expected) << '"' << c.input << '"';
}

TEST(TextTest, IsBlank) {
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank("    "));
  EXPECT_FALSE(IsBlank("\t"));
  EXPECT_FALSE(IsBlank(" a "));
}

TEST(TextTest, ExtOfTakesTheFileNamesLastDotCutToFour) {
  const StrCase cases[] = {
      {"SONG", ""},           {"C:\\TUNES.OLD\\SONG", ""},
      {"SONG.", "."},         {"SONG.MUSIC", ".MUS"},
      {"A.B.C", ".C"},        {"song.v2.mus", ".mus"},
      {"tunes/x.y/tune", ""}, {"..\\TUNE", ""},
      {"TUNE.TXT", ".TXT"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtOf(c.input), c.expected) << c.input;
}

}  // namespace
