#include "toolkit/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/text_console.h"
#include "platform/pc/video.h"
#include "toolkit/toolkit.h"

namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetTextConsole();
    InitToolkit();
  }
  static std::string Row(int row, int from = 1, int to = 80) {
    std::string s;
    for (int col = from; col <= to; ++col)
      s += static_cast<char>(VideoBuffer[platform::CellOffset(col, row)]);
    return s;
  }
  static uint8_t Attr(int col, int row) { return VideoBuffer[platform::CellOffset(col, row) + 1]; }
};

TEST_F(ScreenTest, VideoBufferIsTheColourPageOnAColourTerminal) {
  EXPECT_EQ(VideoSeg, 0xB800);
  EXPECT_EQ(VideoBuffer, platform::VideoPage(0xB800));
  EXPECT_TRUE(IsColorDisplay());
}

TEST_F(ScreenTest, WriteHiAtLeavesTheIntensityBitOff) {
  platform::SetTextAttr(0x1F);  // bright white on blue: the bit is on before
  WriteHiAt(5, 3, "Hi");
  EXPECT_EQ(Row(3, 5, 6), "Hi");
  EXPECT_EQ(Attr(5, 3), 0x1F);
  EXPECT_EQ(platform::TextAttr(), 0x17);
  WriteAt(1, 1, "lo");
  EXPECT_EQ(Attr(1, 1), 0x17);
  EXPECT_EQ(platform::WhereX(), 3);
}

TEST_F(ScreenTest, StandardBoxFillsItsRectangle) {
  DrawStdBox(1, 1, 80, 5);
  EXPECT_EQ(Row(1), "\xC9" + std::string(78, '\xCD') + "\xB8");
  for (int r = 2; r <= 4; ++r) EXPECT_EQ(Row(r), "\xBA" + std::string(78, ' ') + "\xB3") << r;
  EXPECT_EQ(Row(5), "\xD3" + std::string(78, '\xC4') + "\xD9");
  // The last character in the last column moves the cursor on to row 6.
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 6);
}

TEST_F(ScreenTest, DrawBoxDescriptors) {
  struct Case {
    std::string frame;
    int x1, y1, x2, y2;
    std::string rows[3];
  } cases[] = {
      {"1234567", 1, 1, 4, 3, {"    ", "    ", "    "}},  // fewer than 8: nothing
      {"123456789", 1, 1, 4, 3, {"1223", "8994", "7665"}},
      {"123456789XYZ", 1, 1, 4, 3, {"1223", "8994", "7665"}},
      {"12345678", 1, 1, 2, 3, {"13  ", "84  ", "75  "}},  // inner width 0
      {"12345678", 1, 1, 4, 2, {"1223", "7665", "    "}},  // no middle row
      {"12345678", 1, 1, 4, 1, {"7665", "    ", "    "}},  // bottom over top
  };
  for (const auto& c : cases) {
    platform::ResetTextConsole();
    DrawBox(c.x1, c.y1, c.x2, c.y2, c.frame);
    for (int r = 0; r < 3; ++r)
      EXPECT_EQ(Row(r + 1, 1, 4), c.rows[r]) << c.frame << " row " << r + 1;
  }
}

TEST_F(ScreenTest, RuleJoinsTheStandardFrame) {
  DrawRule(1, 80, 3);
  EXPECT_EQ(Row(3), "\xC7" + std::string(78, '\xC4') + "\xB4");
  DrawRule(10, 12, 7);
  EXPECT_EQ(Row(7, 10, 12), "\xC7\xC4\xB4");
}

}  // namespace
