#include "toolkit/credits.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/text_console.h"
#include "platform/pc/video.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"
#include "toolkit/toolkit.h"

namespace {

std::string Row(int row) {
  std::string s;
  for (int col = 1; col <= 80; ++col)
    s += static_cast<char>(VideoBuffer[platform::CellOffset(col, row)]);
  return TrimRight(s);
}
uint8_t Attr(int col, int row) { return VideoBuffer[platform::CellOffset(col, row) + 1]; }

class CreditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetTextConsole();
    InitToolkit();
  }
};

TEST_F(CreditsTest, SettersCutToTheFieldsMaximum) {
  SetProgName("ABCDEFGHIJ");
  EXPECT_EQ(GetProgName(), "ABCDEFGH");
  SetProgVersion(std::string(25, 'v'));
  EXPECT_EQ(GetProgVersion(), std::string(20, 'v'));
  SetProgTitle(std::string(80, 't'));
  EXPECT_EQ(GetProgTitle(), std::string(70, 't'));
  SetProgYear("19890");
  platform::Window(1, 1, 80, 25);
  ShowCredits();
  EXPECT_NE(Row(2).find("Written 1989 by"), std::string::npos) << Row(2);
}

TEST_F(CreditsTest, IdentificationBlockWithTheDefaults) {
  platform::Write("something that the block clears");
  ShowCredits();
  EXPECT_EQ(Row(1), "The NONAME Nothing_doing_program, v0.00\xE1test");
  EXPECT_EQ(Row(2).substr(0, 32), "Grumbo version. Written 1980 by ");
  EXPECT_EQ(Row(3).substr(0, 27), "Please send bug reports to ");
  EXPECT_EQ(Row(4), "This version is FREEWARE - Released 01.01.1980");
  EXPECT_EQ(Row(5), "");
  EXPECT_EQ(Attr(1, 1), 0x0F);
  EXPECT_EQ(Attr(1, 2), 0x0F);
  EXPECT_EQ(Attr(1, 3), 0x07);
  EXPECT_EQ(Attr(1, 4), 0x07);
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 6);
  // The author credit names the author before its first comma, within 50.
  const std::string row2 = Row(2);
  EXPECT_LE(row2.size() - 32, 50u);
  EXPECT_NE(row2.find("DEZAZUR Team,"), std::string::npos);
}

}  // namespace
