#include "player/controls.h"

#include <gtest/gtest.h>

#include <cstring>

#include "player/phase_table.h"
#include "player/status_cells.h"
#include "player/tick_handler.h"
#include "testing/machine/player_fixture.h"

namespace player_test {
namespace {

using ControlsTest = PlayerTest;

TEST_F(ControlsTest, StartUpClearsTheStateResetsAndAllocatesTheTable) {
  Playing = ON;
  Position = 7;
  TicksLeft = 9;
  Speed = FAST;
  RepeatDepth = 3;
  RepeatStack[0] = {5, 5};
  Registers[4] = 17;
  PhaseCount = 12;
  PhaseTable[12] = C4();
  platform::ResetTextConsole();
  InitPlayer();
  EXPECT_EQ(OldTickVector, nullptr);
  EXPECT_FALSE(Playing);
  EXPECT_EQ(PhaseCount, 0);
  EXPECT_EQ(BeginPos, 1);
  EXPECT_EQ(EndPos, 0);
  EXPECT_EQ(Position, 0);
  EXPECT_EQ(TicksLeft, 0);
  EXPECT_EQ(Speed, NORMAL);
  EXPECT_EQ(RepeatDepth, 0);
  EXPECT_EQ(RepeatStack[0].ReturnPos, 0);
  EXPECT_EQ(Registers[4], 17);  // zero only at program start
  const PlimaPhase zero{};
  for (int i = 0; i < kPhaseTableSize; ++i)
    ASSERT_EQ(std::memcmp(&PhaseTable[i], &zero, sizeof zero), 0) << "entry " << i;
  // ResetPlima's texts land on whatever the screen shows.
  EXPECT_EQ(Text(28, 31, 4), "STOP");
  EXPECT_TRUE(AllAttr(28, 31, 4, 0x0F));
  EXPECT_EQ(Text(42, 50, 4), "NORMAL   ");
  EXPECT_TRUE(AllAttr(42, 50, 4, 0x0F));
  EXPECT_EQ(Text(75, 78, 2), "   0");
  EXPECT_EQ(Text(kBeginColumn, kBeginColumn + kRangeWidth - 1, kRangeRow), "   1");
  EXPECT_EQ(Text(kEndColumn, kEndColumn + kRangeWidth - 1, kRangeRow), "   0");
  EXPECT_TRUE(
      AllAttr(kBeginColumn, kPositionColumn + kPositionWidth - 1, kRangeRow, kPositionAttr));
  EXPECT_EQ(platform::GetTickVector(), &ChainedVector);  // not linked
}

TEST_F(ControlsTest, LinkingTwiceInstallsTheHandlerOnce) {
  LinkPlima(ON);
  WriteAt(9, 4, "xxxxxxxx");
  LinkPlima(ON);
  ASSERT_EQ(platform::GetTickVector(), &TickHandler);
  ASSERT_EQ(OldTickVector, &ChainedVector);  // else the tick would chain to itself
  EXPECT_TRUE(PlimaLinked());
  EXPECT_EQ(Text(9, 16, 4), "LINKED  ");
  EXPECT_TRUE(AllAttr(9, 16, 4, 0x0F));
  Tick();
  EXPECT_EQ(chain_log.calls, 1);  // never chained to itself
}

TEST_F(ControlsTest, UnlinkingPutsTheOldVectorBack) {
  Start({C4(10)});
  Tick();
  LinkPlima(OFF);
  EXPECT_EQ(platform::GetTickVector(), &ChainedVector);
  EXPECT_EQ(OldTickVector, nullptr);
  EXPECT_FALSE(PlimaLinked());
  EXPECT_EQ(Text(9, 16, 4), "UNLINKED");
  EXPECT_TRUE(AllAttr(9, 16, 4, 0x0F));
  // Unlinked, no tick would ever stop the tone: it stops with the link.
  // Unlinked ticks reach the old vector only.
  EXPECT_EQ(platform::SpeakerHz(), 0);
  const uint8_t frame = WatchFrame;
  Ticks(3);
  EXPECT_EQ(platform::SpeakerHz(), 0);
  EXPECT_EQ(TicksLeft, 9);
  EXPECT_EQ(WatchFrame, frame);
  EXPECT_EQ(chain_log.calls, 4);
  EXPECT_TRUE(Playing);
  // Linked again and playing, the rest of the note passes in silence (as
  // after SetPlima(OFF) and ON); the next phase sounds again.
  LinkPlima(ON);
  Ticks(9);
  EXPECT_EQ(platform::SpeakerHz(), 0);
  Tick();
  EXPECT_EQ(TicksLeft, 9);
  EXPECT_EQ(platform::SpeakerHz(), kC);
}

TEST_F(ControlsTest, UnlinkingWhileUnlinkedOnlyWritesTheText) {
  WriteAt(9, 4, "xxxxxxxx");
  LinkPlima(OFF);
  EXPECT_EQ(platform::GetTickVector(), &ChainedVector);
  EXPECT_EQ(OldTickVector, nullptr);
  EXPECT_EQ(Text(9, 16, 4), "UNLINKED");
}

TEST_F(ControlsTest, PlayingWhileUnlinkedAdvancesNothing) {
  Start({C4()}, HYPERFAST, /*play=*/false);
  LinkPlima(OFF);
  SetPlima(ON);
  EXPECT_TRUE(PlimaPlaying());
  EXPECT_EQ(Text(28, 31, 4), "PLAY");
  EXPECT_TRUE(AllAttr(28, 31, 4, 0x0F));
  Ticks(3);
  EXPECT_EQ(Position, 0);
  EXPECT_EQ(platform::SpeakerHz(), 0);
}

TEST_F(ControlsTest, StopInANoteThenPlayLetsItsTicksPassInSilence) {
  Start({C4(4), D4()});
  Tick();
  SetPlima(OFF);
  EXPECT_EQ(platform::SpeakerHz(), 0);
  EXPECT_EQ(Text(28, 31, 4), "STOP");
  Tick();
  EXPECT_EQ(TicksLeft, 3);  // stopped: the count stands
  SetPlima(ON);
  Ticks(3);
  EXPECT_EQ(tones_, (std::vector<uint16_t>{kC, 0, 0, 0, 0}));
  EXPECT_EQ(Position, 1);
  Tick();
  EXPECT_EQ(Position, 2);
  EXPECT_EQ(platform::SpeakerHz(), kD);
}

TEST_F(ControlsTest, SpeedAppliesFromTheNextPhase) {
  Start({C4(2), D4(2)}, NORMAL);
  Tick();
  SetPlimaSpeed(FAST);
  EXPECT_EQ(PlimaSpeed(), FAST);
  EXPECT_EQ(Text(42, 50, 4), "FAST     ");
  EXPECT_TRUE(AllAttr(42, 50, 4, 0x0F));
  Ticks(5);  // the running note keeps its 6 ticks
  EXPECT_EQ(positions_, (std::vector<uint16_t>{1, 1, 1, 1, 1, 1}));
  Ticks(4);  // the next one has 2 x 2
  EXPECT_EQ(positions_.back(), 2);
  Tick();
  EXPECT_EQ(positions_.back(), 1);
}

TEST_F(ControlsTest, SpeedOutsideOneToSixIsIgnored) {
  SetPlimaSpeed(SLOW);
  for (int s : {0, 7, 255}) {
    SetPlimaSpeed(static_cast<uint8_t>(s));
    EXPECT_EQ(Speed, SLOW) << s;
    EXPECT_EQ(Text(42, 50, 4), "SLOW     ") << s;
  }
}

TEST_F(ControlsTest, ResetInANoteStopsAndRestoresEverythingButRegisters) {
  Start({Ctl(kRepeat, 3), C4(9), D4(), Ctl(kEndRep), E4()});
  SetPlimaSpeed(SLOWEST);
  Registers[2] = 42;
  Tick();
  SetPlimaBeginPos(2);
  SetPlimaEndPos(3);
  platform::ResetTextConsole();
  ResetPlima();
  EXPECT_FALSE(Playing);
  EXPECT_EQ(platform::SpeakerHz(), 0);
  EXPECT_EQ(BeginPos, 1);
  EXPECT_EQ(EndPos, 5);
  EXPECT_EQ(Position, 0);
  EXPECT_EQ(TicksLeft, 0);
  EXPECT_EQ(Speed, NORMAL);
  EXPECT_EQ(RepeatDepth, 0);
  EXPECT_EQ(RepeatStack[0].ReturnPos, 0);
  EXPECT_EQ(RepeatStack[0].RepeatsLeft, 0);
  EXPECT_EQ(Registers[2], 42);
  EXPECT_EQ(OldTickVector, &ChainedVector);  // still linked
  EXPECT_EQ(Text(28, 31, 4), "STOP");
  EXPECT_EQ(Text(42, 50, 4), "NORMAL   ");
  EXPECT_EQ(Text(75, 78, 2), "   0");
  EXPECT_EQ(Text(kBeginColumn, kBeginColumn + kRangeWidth - 1, kRangeRow), "   1");
  EXPECT_EQ(Text(kEndColumn, kEndColumn + kRangeWidth - 1, kRangeRow), "   5");
  EXPECT_TRUE(
      AllAttr(kBeginColumn, kBeginColumn + kRangeWidth - 1, kRangeRow, kPositionAttr) &&
      AllAttr(kEndColumn, kEndColumn + kRangeWidth - 1, kRangeRow, kPositionAttr) &&
      AllAttr(kPositionColumn, kPositionColumn + kPositionWidth - 1, kPositionRow, kPositionAttr));
  Ticks(2);
  EXPECT_EQ(Position, 0);
  SetPlima(ON);
  Tick();
  EXPECT_EQ(Position, 2);
  EXPECT_EQ(platform::SpeakerHz(), kC);
}

TEST_F(ControlsTest, ResetWithoutPhasesShowsTheEmptyRange) {
  ResetPlima();
  EXPECT_EQ(Text(75, 78, 2), "   0");
  EXPECT_EQ(Text(kBeginColumn, kBeginColumn + kRangeWidth - 1, kRangeRow), "   1");
  EXPECT_EQ(Text(kEndColumn, kEndColumn + kRangeWidth - 1, kRangeRow), "   0");
}

TEST_F(ControlsTest, RestartInANoteGoesOnAtBeginPos) {
  Start({Ctl(kRepeat, 3), C4(), D4(), E4(9), F4(), G4(), Ctl(kEndRep)});
  Registers[0] = 5;
  SetPlimaBeginPos(5);
  Ticks(3);  // into the E
  EXPECT_EQ(Position, 4);
  EXPECT_EQ(RepeatDepth, 1);
  SetPlimaSpeed(SLOW);
  RestartPlima();
  EXPECT_EQ(Position, 4);
  EXPECT_EQ(TicksLeft, 0);
  EXPECT_EQ(RepeatDepth, 0);
  EXPECT_EQ(RepeatStack[0].ReturnPos, 0);
  EXPECT_EQ(Text(75, 78, 2), "   4");
  EXPECT_EQ(Text(kBeginColumn, kBeginColumn + kRangeWidth - 1, kRangeRow), "   5");
  EXPECT_EQ(Text(kEndColumn, kEndColumn + kRangeWidth - 1, kRangeRow), "   7");
  EXPECT_TRUE(Playing);
  EXPECT_EQ(Speed, SLOW);
  EXPECT_EQ(Registers[0], 5);
  EXPECT_EQ(platform::SpeakerHz(), kE);  // the tone runs to the next tick
  Tick();
  EXPECT_EQ(Position, 5);
  EXPECT_EQ(platform::SpeakerHz(), kF);
  EXPECT_EQ(TicksLeft, 3);
}

TEST_F(ControlsTest, ARangeOfNotesPlaysOverAndOver) {
  Start({C4(), C4(), C4(), C4(), C4(), D4(), E4(), F4(), G4(), C4(), D4(), E4(), F4(), G4()},
        HYPERFAST,
        /*play=*/false);
  SetPlimaBeginPos(5);
  SetPlimaEndPos(9);
  EXPECT_EQ(PlimaBeginPos(), 5);
  EXPECT_EQ(PlimaEndPos(), 9);
  RestartPlima();
  SetPlima(ON);
  Ticks(10);
  EXPECT_EQ(positions_, (std::vector<uint16_t>{5, 6, 7, 8, 9, 5, 6, 7, 8, 9}));
  EXPECT_EQ(tones_, (std::vector<uint16_t>{kC, kD, kE, kF, kG, kC, kD, kE, kF, kG}));
  EXPECT_EQ(PlimaPosition(), 9);
}

}  // namespace
}  // namespace player_test
