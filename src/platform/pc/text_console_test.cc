#include "platform/pc/text_console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/video.h"

namespace platform {
namespace {

class TextConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetTextConsole(); }
  static std::string Row(int row, int from = 1, int to = kScreenColumns) {
    std::string s;
    for (int col = from; col <= to; ++col)
      s += static_cast<char>(VideoPage(0xB800)[CellOffset(col, row)]);
    return s;
  }
  static uint8_t Attr(int col, int row) { return VideoPage(0xB800)[CellOffset(col, row) + 1]; }
};

TEST_F(TextConsoleTest, StartsBlankWithTheWholeScreenAndAttribute07) {
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(Attr(80, 25), 0x07);
  EXPECT_EQ(TextAttr(), 0x07);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

TEST_F(TextConsoleTest, BothSegmentsReachOnePage) {
  EXPECT_EQ(VideoPage(kColorVideoSegment), VideoPage(kMonoVideoSegment));
  static_assert(CellOffset(1, 1) == 0 && CellOffset(80, 25) == 3998 && CellOffset(75, 2) == 308);
}

TEST_F(TextConsoleTest, ControlCharacters) {
  struct Case {
    std::string text;
    int x, y;          // cursor afterwards
    std::string row1;  // the first 6 cells of row 1
  } cases[] = {
      {"abc\r", 1, 1, "abc   "},   {"abc\n", 4, 2, "abc   "},  // line feed: same column, next row
      {"abc\r\n", 1, 2, "abc   "}, {"abc\b\bX", 3, 1, "aXc   "},
      {"\b\bX", 2, 1, "X     "},   // never past the left edge
      {"ab\acd", 5, 1, "abcd  "},  // the bell moves nothing
  };
  for (const auto& c : cases) {
    ResetTextConsole();
    Write(c.text);
    EXPECT_EQ(WhereX(), c.x) << testing::PrintToString(c.text);
    EXPECT_EQ(WhereY(), c.y) << testing::PrintToString(c.text);
    EXPECT_EQ(Row(1, 1, 6), c.row1) << testing::PrintToString(c.text);
  }
}

TEST_F(TextConsoleTest, WrapsAtTheWindowsRightEdgeAndScrollsInsideIt) {
  // Everything outside the window must stay as it is.
  Write(std::string(80 * 3, '#'));
  Window(3, 2, 8, 3);  // 6 columns, 2 rows
  SetTextAttr(0x1E);
  Write("abcdefgh");  // wraps after f
  EXPECT_EQ(Row(2, 3, 8), "abcdef");
  EXPECT_EQ(Row(3, 3, 8), "gh####");
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);
  WriteLn();  // line feed on the bottom line scrolls
  EXPECT_EQ(Row(2, 3, 8), "gh####");
  EXPECT_EQ(Row(3, 3, 8), "      ");
  EXPECT_EQ(Attr(3, 3), 0x1E);  // the new line in the current attribute
  EXPECT_EQ(Row(2, 1, 2), "##");
  EXPECT_EQ(Row(2, 9, 10), "##");
  EXPECT_EQ(Row(4, 1, 10), std::string(10, ' '));
  Write("123456");  // the last cell of the window: the window scrolls again
  EXPECT_EQ(Row(2, 3, 8), "123456");
  EXPECT_EQ(Row(1, 1, 10), std::string(10, '#'));
}

TEST_F(TextConsoleTest, WindowClearAndCursorAreRelative) {
  Write(std::string(80 * 25 - 1, '.'));
  Window(3, 19, 79, 21);
  SetTextAttr(0x07);
  ClrScr();
  EXPECT_EQ(Row(19, 3, 79), std::string(77, ' '));
  EXPECT_EQ(Row(19, 1, 2), "..");
  EXPECT_EQ(Row(18, 3, 79), std::string(77, '.'));
  GotoXY(2, 3);
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(WhereY(), 3);
  int col, row;
  CursorCell(&col, &row);
  EXPECT_EQ(col, 4);
  EXPECT_EQ(row, 21);
  GotoXY(78, 1);  // outside the window: ignored
  EXPECT_EQ(WhereX(), 2);
  Window(10, 10, 5, 5);  // invalid: ignored
  EXPECT_EQ(WhereY(), 3);
}

TEST_F(TextConsoleTest, IntensityBit) {
  SetTextAttr(0x17);
  HighVideo();
  EXPECT_EQ(TextAttr(), 0x1F);
  LowVideo();
  LowVideo();
  EXPECT_EQ(TextAttr(), 0x17);
}

TEST_F(TextConsoleTest, TheTapSeesEveryByteAsWritten) {
  static std::string seen;
  seen.clear();
  SetOutputTap([](std::string_view bytes) { seen.append(bytes); });
  WriteLn("- Opening X");
  Write("\a!");
  SetOutputTap(nullptr);
  Write("not seen");
  EXPECT_EQ(seen, "- Opening X\r\n\a!");
}

}  // namespace
}  // namespace platform
