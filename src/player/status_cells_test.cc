/*
 * Each screen test sets the player's globals, calls a routine or fires a tick, and reads
 * characters and attributes back from the text page. The fixture surrounds this with marked
 * neighbour cells and a known cursor and attribute, so a stray write fails whichever test caused
 * it. One test reads the watch table directly instead.
 */
#include "player/status_cells.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/text_console.h"
#include "player/player_tables.h"
#include "testing/machine/player_fixture.h"

namespace player_test {
namespace {

// In row 4, columns 27 and 32 flank the play state, 41 and 51 the speed name, 72 and 79 the watch;
// in row 2, 74 and 79 flank the position.
class StatusCellsTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // Marks on the neighbours of every group, which no routine may touch.
    for (int column : {27, 32, 41, 51, 72, 79, 80}) WriteAt(column, 4, "x");
    for (int column : {74, 79}) WriteAt(column, 2, "x");
    platform::GotoXY(3, 9);
    // This differs from the attributes the tests expect in the cells (07h, 0Fh, 1Eh), so a routine
    // that picked up the current one would fail.
    platform::SetTextAttr(0x4E);
  }
  void TearDown() override {
    for (int column : {27, 32, 41, 51, 72, 79, 80})
      EXPECT_EQ(Text(column, column, 4), "x") << column;
    for (int column : {74, 79}) EXPECT_EQ(Text(column, column, 2), "x") << column;
    // No cursor, no attribute of the foreground's text output is used.
    EXPECT_EQ(platform::WhereX(), 3);
    EXPECT_EQ(platform::WhereY(), 9);
    EXPECT_EQ(platform::TextAttr(), 0x4E);
    PlayerTest::TearDown();
  }
};

TEST_F(StatusCellsTest, PositionIsRightAlignedInFourCells) {
  struct Case {
    uint16_t position;
    const char* text;
  } cases[] = {
      {0, "   0"},    {7, "   7"},     {42, "  42"},    {100, " 100"},   {2000, "2000"},
      {9999, "9999"}, {10000, "   0"}, {12345, "2345"}, {65535, "5535"},  // wider values keep their
                                                                          // last digits
  };
  // The cells are not cleared between cases, so 10000 after 9999 also proves that leading blanks
  // overwrite old digits.
  for (const Case& c : cases) {
    Position = c.position;
    ShowPosition();
    EXPECT_EQ(Text(75, 78, 2), c.text) << c.position;
    EXPECT_TRUE(AllAttr(75, 78, 2, 0x07)) << c.position;
  }
}

TEST_F(StatusCellsTest, PlayStateWords) {
  for (bool on : {true, false}) {
    Playing = on;
    ShowPlayState();
    EXPECT_EQ(Text(28, 31, 4), on ? "PLAY" : "STOP");
    EXPECT_TRUE(AllAttr(28, 31, 4, 0x0F));
  }
}

TEST_F(StatusCellsTest, SpeedNamesFillNineCells) {
  // Short names are padded to nine characters, or FAST would leave the tail of HYPERFAST on
  // screen.
  const char* names[] = {"HYPERFAST", "FAST     ", "NORMAL   ",
                         "SLOW     ", "SLOWEST  ", "HYPERSLOW"};
  for (uint8_t s = HYPERFAST; s <= HYPERSLOW; ++s) {
    Speed = s;
    ShowSpeedName();
    EXPECT_EQ(Text(42, 50, 4), names[s - 1]) << int{s};
    EXPECT_TRUE(AllAttr(42, 50, 4, 0x0F)) << int{s};
  }
  // The loop above ended at speed 6, so its name is what must remain.
  for (uint8_t s : {0, 7}) {  // no name: the cells stay
    Speed = s;
    ShowSpeedName();
    EXPECT_EQ(Text(42, 50, 4), "HYPERSLOW") << int{s};
  }
}

TEST_F(StatusCellsTest, TheWatchBlockStepsThroughSixColumnsThenTwoShadeFrames) {
  // WatchFrame starts at 1, so the first step shows frame 2.
  const int expected_frames[] = {2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1};
  // Sixteen steps make two full rounds, so the wrap from 7 to 0 is passed twice.
  for (int frame : expected_frames) {
    StepWatch();
    ASSERT_EQ(WatchFrame, frame);
    std::string want(6, '\xB1');
    // Frames 6 and 7 have their block in cells that are not copied, leaving six shade characters.
    if (frame < 6) want[frame] = '\xDB';
    EXPECT_EQ(Text(73, 78, 4), want) << "frame " << frame;
    EXPECT_TRUE(AllAttr(73, 78, 4, 0x1E)) << "frame " << frame;
  }
}

TEST_F(StatusCellsTest, EveryWatchFrameHasOneBlockInItsOwnCell) {
  for (int k = 0; k < kWatchFrames; ++k) {
    for (int cell = 0; cell < kWatchFrameCells; ++cell) {
      // The table is read directly because the screen cannot show the last two cells of a frame.
      EXPECT_EQ(WatchFrameTable[k][cell * 2], cell == k ? 0xDB : 0xB1) << k << "/" << cell;
      EXPECT_EQ(WatchFrameTable[k][cell * 2 + 1], 0x1E) << k << "/" << cell;
    }
  }
}

TEST_F(StatusCellsTest, TheFirstTickAfterLinkingShowsTheBlockInColumn75) {
  LinkPlima(ON);
  // TearDown expects this cursor and attribute again.
  platform::GotoXY(3, 9);  // LinkPlima writes its text through the cursor
  platform::SetTextAttr(0x4E);
  // The tick moves WatchFrame from 1 to 2, and cell 2 counted from column 73 is column 75.
  platform::FireTick();
  EXPECT_EQ(Text(73, 78, 4), "\xB1\xB1\xDB\xB1\xB1\xB1");
}

}  // namespace
}  // namespace player_test
