#include "player/tick_handler.h"

#include <gtest/gtest.h>

#include <vector>

#include "player/phase_table.h"
#include "player/player_tables.h"
#include "testing/machine/player_fixture.h"

namespace player_test {
namespace {

using platform::DivisorForHz;
using testing_support::ToneEvent;

// Position and tone for a run of ticks.
struct Stretch {
  uint16_t position;
  uint16_t hz;  // 0: silence
  int ticks;
};

struct SequenceCase {
  const char* name;
  std::vector<PlimaPhase> phases;
  uint8_t speed;
  std::vector<Stretch> stretches;
};

using TickHandlerTest = PlayerTest;

TEST_F(TickHandlerTest, PhaseSequences) {
  const PlimaPhase R0 = Ctl(kRepeat, 0), R1 = Ctl(kRepeat, 1), R5 = Ctl(kRepeat, 5),
                   ENDREP = Ctl(kEndRep);
  const SequenceCase cases[] = {
      {"a note of Duration 8 at NORMAL sounds 24 ticks, then the next, then the wrap",
       {C4(8), D4()},
       NORMAL,
       {{1, kC, 24}, {2, kD, 3}, {1, kC, 1}}},
      {"the same at HYPERFAST sounds 8 ticks",
       {C4(8), D4()},
       HYPERFAST,
       {{1, kC, 8}, {2, kD, 1}, {1, kC, 1}}},
      {"REPEAT 2 plays its body three times, then the phase after ENDREP",
       {Ctl(kRepeat, 2), C4(), D4(), ENDREP, E4()},
       HYPERFAST,
       {{2, kC, 1},
        {3, kD, 1},
        {2, kC, 1},
        {3, kD, 1},
        {2, kC, 1},
        {3, kD, 1},
        {5, kE, 1},
        {2, kC, 1}}},
      {"REPEAT 1 closed at once loops and closes in the tick of the next phase",
       {R1, ENDREP, C4()},
       HYPERFAST,
       {{3, kC, 3}}},
      {"eleven nested REPEATs: the eleventh opens no frame, its ENDREP loops the tenth",
       {R0,     R0,     R0,     R0,     R0,     R0,     R0,     R0,     R0,
        R1,     R5,     C4(),   D4(),   ENDREP, E4(),   ENDREP, ENDREP, ENDREP,
        ENDREP, ENDREP, ENDREP, ENDREP, ENDREP, ENDREP, ENDREP, F4()},
       HYPERFAST,
       {{12, kC, 1}, {13, kD, 1}, {12, kC, 1}, {13, kD, 1}, {15, kE, 1}, {26, kF, 1}}},
      {"ENDREP with no frame open passes", {ENDREP, C4()}, HYPERFAST, {{2, kC, 2}}},
      {"a JNZ loop counts a register down",
       {Ctl(kMov, 2, 1), C4(), Ctl(kDec, 0, 1), Ctl(kJnz, 2, 1), D4()},
       HYPERFAST,
       {{2, kC, 1}, {2, kC, 1}, {5, kD, 1}}},
      {"a pause is silent for its length",
       {C4(), Ctl(kPause, 2), D4()},
       NORMAL,
       {{1, kC, 3}, {2, 0, 6}, {3, kD, 3}}},
      {"codes 11..15 are silent phases of their length",
       {Ctl(11, 2), Ctl(15, 1), C4()},
       FAST,
       {{1, 0, 4}, {2, 0, 2}, {3, kC, 2}}},
      {"a note outside octave 1..6 or note 1..12 is silent for its length",
       {Note(7, 1, 2), Note(4, 0, 1), Note(4, 13, 1), Note(0xFF, 0xFF, 1), C4()},
       HYPERFAST,
       {{1, 0, 2}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {5, kC, 1}}},
      {"SPEED sets the speed for the phase after it",
       {Ctl(kSpeed, SLOW), C4(2), Ctl(kSpeed, HYPERFAST), D4(2)},
       HYPERFAST,
       {{2, kC, 8}, {4, kD, 2}, {2, kC, 8}}},
      {"SPEED 0 and 7 leave the speed",
       {Ctl(kSpeed, 0), C4(2), Ctl(kSpeed, 7), D4(2)},
       FAST,
       {{2, kC, 4}, {4, kD, 4}}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Start(c.phases, c.speed);
    int tick = 0;
    for (const Stretch& s : c.stretches) {
      for (int i = 0; i < s.ticks; ++i) {
        ++tick;
        platform::FireTick();
        ASSERT_EQ(Position, s.position) << "tick " << tick;
        ASSERT_EQ(platform::SpeakerHz(), s.hz) << "tick " << tick;
      }
    }
    EXPECT_TRUE(Playing);
    TearDown();
  }
}

TEST_F(TickHandlerTest, PhaseLengthIsSpeedTimesDurationModulo65536) {
  struct Case {
    uint8_t speed;
    uint16_t duration;
    uint16_t ticks_left;  // after the tick that begins the phase
  } cases[] = {
      {NORMAL, 8, 23},       {HYPERSLOW, 20000, 54463},  // 120000 modulo 65536 = 54464 ticks
      {HYPERFAST, 0, 65535},                             // a product of 0 lasts 65536 ticks
      {NORMAL, 0, 65535},    {HYPERSLOW, 65535, 65529},  // 393210 modulo 65536 = 65530
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << int{c.speed} << " duration " << c.duration);
    for (const PlimaPhase& phase : {C4(c.duration), Ctl(kPause, c.duration)}) {
      SetUp();
      Start({phase, D4()}, c.speed);
      Tick();
      EXPECT_EQ(TicksLeft, c.ticks_left);
      Tick();
      EXPECT_EQ(TicksLeft, static_cast<uint16_t>(c.ticks_left - 1));
      EXPECT_EQ(Position, 1);
      TearDown();
    }
  }
}

TEST_F(TickHandlerTest, ToneChangesLandOnTheirTicks) {
  // The first note's tone is stopped in the tick that begins the second,
  // right before the second starts: no silent tick between two notes.
  Start({C4(8), D4(), Ctl(kPause, 1), E4()}, NORMAL);
  Ticks(24 + 3 + 3 + 1);
  const std::vector<ToneEvent> expected = {
      {TickTime(1), DivisorForHz(kC)},  {TickTime(25), 0},
      {TickTime(25), DivisorForHz(kD)}, {TickTime(28), 0},
      {TickTime(31), DivisorForHz(kE)},
  };
  EXPECT_EQ(recorder_.Events(), expected);
}

TEST_F(TickHandlerTest, RegisterOperations) {
  Start({Ctl(kMov, 300, 1), Ctl(kMov, 255, 2), Ctl(kInc, 0, 2), Ctl(kDec, 0, 3), Ctl(kMov, 7, 15),
         Ctl(kMov, 9, 0), Ctl(kInc, 0, 0), Ctl(kDec, 0, 0), C4()});
  Tick();
  EXPECT_EQ(Position, 9);
  EXPECT_EQ(Registers[0], 44);   // MOV 300 keeps the low byte
  EXPECT_EQ(Registers[1], 0);    // INC of 255 wraps to 0
  EXPECT_EQ(Registers[2], 255);  // DEC of 0 wraps to 255
  EXPECT_EQ(Registers[14], 7);   // X15
  for (int r = 3; r < 14; ++r) EXPECT_EQ(Registers[r], 0) << "X" << r + 1;  // X0 changes none
}

TEST_F(TickHandlerTest, JumpsLandAfterTheAdvance) {
  // Phases 1..5: C, D, the jump, E, F; the range is 2..5, so PhaseCount + 1
  // is a label after the last phase and BeginPos is not phase 1.
  struct Case {
    const char* name;
    PlimaPhase jump;
    uint8_t x1;
    uint16_t third;  // the tone of the third tick
  } cases[] = {
      {"JMP 0 goes to phase 1", Ctl(kJmp, 0), 0, kC},
      {"JMP below BeginPos goes there", Ctl(kJmp, 1), 0, kC},
      {"JMP forward", Ctl(kJmp, 5), 0, kF},
      {"JMP to PhaseCount + 1 makes no jump", Ctl(kJmp, 6), 0, kE},
      {"JZ taken to PhaseCount + 1 goes on at BeginPos", Ctl(kJz, 6, 1), 0, kD},
      {"JZ not taken", Ctl(kJz, 6, 1), 1, kE},
      {"JNZ taken to PhaseCount + 1 goes on at BeginPos", Ctl(kJnz, 6, 1), 9, kD},
      {"JNZ not taken", Ctl(kJnz, 6, 1), 0, kE},
      {"JZ 0 gives Position 65535, which wraps to BeginPos", Ctl(kJz, 0, 1), 0, kD},
      {"JZ 1 goes to phase 1", Ctl(kJz, 1, 1), 0, kC},
      {"JZ on register 0 never jumps", Ctl(kJz, 1, 0), 0, kE},
      {"JNZ on register 0 never jumps", Ctl(kJnz, 1, 0), 0, kE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Start({C4(), D4(), c.jump, E4(), F4()});
    SetPlimaBeginPos(2);
    Registers[0] = c.x1;
    Ticks(3);
    EXPECT_EQ(tones_, (std::vector<uint16_t>{kC, kD, c.third}));
    TearDown();
  }
}

TEST_F(TickHandlerTest, SpeedPhaseShowsTheNameEveryTime) {
  struct Case {
    uint16_t operand;
    uint8_t speed;
    const char* name;
  } cases[] = {
      {0, FAST, "FAST     "},      {7, FAST, "FAST     "},      {65535, FAST, "FAST     "},
      {1, HYPERFAST, "HYPERFAST"}, {6, HYPERSLOW, "HYPERSLOW"}, {5, SLOWEST, "SLOWEST  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "SPEED " << c.operand);
    SetUp();
    Start({Ctl(kSpeed, c.operand), C4()}, FAST);
    WriteAt(kSpeedNameColumn, kSpeedNameRow, "xxxxxxxxx");
    Tick();
    EXPECT_EQ(Speed, c.speed);
    EXPECT_EQ(Text(42, 50, 4), c.name);
    EXPECT_TRUE(AllAttr(42, 50, 4, 0x0F));
    TearDown();
  }
}

TEST_F(TickHandlerTest, EndPhaseStopsAndPlayingOnGoesStraightToTheNextPhase) {
  Start({C4(), Ctl(kEndPlw), D4()}, NORMAL);
  Ticks(3);
  Tick();  // the end phase
  EXPECT_FALSE(Playing);
  EXPECT_EQ(platform::SpeakerHz(), 0);
  EXPECT_EQ(recorder_.Last(), (ToneEvent{TickTime(4), 0}));
  EXPECT_EQ(Text(28, 31, 4), "STOP");
  EXPECT_TRUE(AllAttr(28, 31, 4, 0x0F));
  EXPECT_EQ(Text(75, 78, 2), "   2");
  EXPECT_EQ(Position, 2);
  EXPECT_EQ(TicksLeft, 0);
  Ticks(5);  // stopped: nothing moves but the watch
  EXPECT_EQ(Position, 2);
  EXPECT_EQ(TicksLeft, 0);
  SetPlima(ON);
  Tick();
  EXPECT_EQ(Position, 3);
  EXPECT_EQ(platform::SpeakerHz(), kD);
}

TEST_F(TickHandlerTest, ATuneOfNoPhasesEndsAtOnce) {
  // Not an hour of silence from the zero entry after the tune: it ends in
  // the first tick, where it stands.
  Start({}, NORMAL);
  Tick();
  EXPECT_FALSE(Playing);
  EXPECT_EQ(Text(28, 31, 4), "STOP");
  EXPECT_EQ(Position, 0);
  EXPECT_EQ(TicksLeft, 0);
  EXPECT_EQ(platform::SpeakerHz(), 0);
}

TEST_F(TickHandlerTest, ARangePlayedOnceStopsAtItsEnd) {
  Start({C4(), D4(), E4(), F4()});
  BeginPos = 2;
  EndPos = 3;
  PlayRangeOnce = true;
  Ticks(4);
  PlayRangeOnce = false;
  EXPECT_EQ(positions_, (std::vector<uint16_t>{1, 2, 3, 3}));
  EXPECT_FALSE(Playing);
  EXPECT_EQ(Text(28, 31, 4), "STOP");
  EXPECT_EQ(platform::SpeakerHz(), 0);
}

TEST_F(TickHandlerTest, SeekPlayingSilentlyToAPhase) {
  const PlimaPhase body[] = {C4(), D4()};
  struct Case {
    const char* name;
    std::vector<PlimaPhase> phases;
    uint16_t target;
    bool reached;
    uint8_t speed;
    uint8_t x1;
    uint8_t depth;
  } cases[] = {
      {"speed and register set on the way",
       {Ctl(kSpeed, SLOW), Ctl(kMov, 7, 1), C4()},
       3,
       true,
       SLOW,
       7,
       0},
      {"inside a repeat block: its frame open",
       {Ctl(kRepeat, 2), body[0], body[1], Ctl(kEndRep)},
       3,
       true,
       NORMAL,
       0,
       1},
      {"the first phase: the start itself", {C4(), D4()}, 1, true, NORMAL, 0, 0},
      {"after the end phase: never", {C4(), Ctl(kEndPlw), D4()}, 3, false, 0, 0, 0},
      {"past an endless loop: never", {C4(), Ctl(kJmp, 1), D4()}, 3, false, 0, 0, 0},
      {"no phase of the tune", {C4(), D4()}, 3, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.phases, HYPERFAST, /*play=*/false);
    LinkPlima(OFF);
    BeginPos = c.target;
    Registers[0] = 0;
    const bool reached = SeekPlima(c.target, 100000);
    EXPECT_EQ(reached, c.reached);
    EXPECT_FALSE(Playing);
    EXPECT_EQ(platform::SpeakerHz(), 0);
    EXPECT_EQ(BeginPos, c.target);  // the range as it was
    if (!c.reached) continue;
    EXPECT_EQ(Position, c.target - 1);
    EXPECT_EQ(TicksLeft, 0);
    EXPECT_EQ(Speed, c.speed);
    EXPECT_EQ(Registers[0], c.x1);
    EXPECT_EQ(RepeatDepth, c.depth);
  }
}

TEST_F(TickHandlerTest, PositionCellsShowThePhaseThatEndedTheTick) {
  Start({Ctl(kMov, 1, 1), Ctl(kInc, 0, 1), Ctl(kPause, 1), C4()});
  WriteAt(74, 2, "x");
  WriteAt(79, 2, "y");
  Tick();
  EXPECT_EQ(Text(74, 79, 2), "x   3y");
  EXPECT_TRUE(AllAttr(75, 78, 2, 0x07));
}

TEST_F(TickHandlerTest, ACycleOfControlPhasesEndsTheTickAfter65536Steps) {
  // INC X1, INC X2, JMP back: 65536 = 3 * 21845 + 1 control phases per tick.
  Start({C4(), Ctl(kInc, 0, 1), Ctl(kInc, 0, 2), Ctl(kJmp, 2)});
  Tick();
  Tick();
  EXPECT_EQ(Position, 2);
  EXPECT_EQ(Registers[0], 21846 % 256);
  EXPECT_EQ(Registers[1], 21845 % 256);
  EXPECT_EQ(TicksLeft, 0);
  EXPECT_TRUE(Playing);
  EXPECT_EQ(platform::SpeakerHz(), 0);  // the tick ends silent
  EXPECT_EQ(chain_log.calls, 2);        // and chains as always
  Tick();                               // steps on from there
  EXPECT_EQ(Position, 3);
  EXPECT_EQ(Registers[0], (21846 + 21845) % 256);
  EXPECT_EQ(Registers[1], (21845 + 21846) % 256);
  EXPECT_EQ(chain_log.calls, 3);
}

// The tick skips whole rounds of a control cycle: what it leaves must be
// what 65536 single steps leave, whatever the cycle's length, the state it
// holds (registers, repeat frames, speed) and the steps before it comes round.
TEST_F(TickHandlerTest, ACycleOfControlPhasesLeavesWhatItsEverySteppedWould) {
  struct Case {
    const char* name;
    std::vector<PlimaPhase> phases;
    uint16_t position;  // after one tick
    uint8_t x1, x2;
    uint8_t speed;
    uint8_t depth;
  };
  const std::vector<Case> cases = {
      // 65536 = 5 * 13107 + 1.
      {"five steps with a speed",
       {Ctl(kInc, 0, 1), Ctl(kInc, 0, 1), Ctl(kInc, 0, 2), Ctl(kSpeed, SLOW), Ctl(kJmp, 1)},
       1,
       (2 * 13107 + 1) % 256,
       13107 % 256,
       SLOW,
       0},
      // A repeat block of 7 steps and 2 more: 65536 = 9 * 7281 + 7.
      {"a repeat block in the cycle",
       {Ctl(kRepeat, 2), Ctl(kInc, 0, 1), Ctl(kEndRep), Ctl(kInc, 0, 2), Ctl(kJmp, 1)},
       3,
       (3 * 7281 + 3) % 256,
       7281 % 256,
       HYPERFAST,
       0},
      // 401 steps count X1 down, then INC X2 / JMP: 65135 steps of it.
      {"a countdown before the cycle",
       {Ctl(kMov, 200, 1), Ctl(kDec, 0, 1), Ctl(kJnz, 2, 1), Ctl(kInc, 0, 2), Ctl(kJmp, 4)},
       4,
       0,
       32568 % 256,
       HYPERFAST,
       0},
      // An empty repeat block of 65535 rounds: the step limit falls on its
      // ENDREP's last loop back, onto the REPEAT.
      {"an empty repeat block longer than the tick",
       {Ctl(kRepeat, 65535), Ctl(kEndRep), Ctl(kJmp, 1)},
       1,
       0,
       0,
       HYPERFAST,
       1},
      // X1 counts up to 0 (512 steps), INC X2, JMP: 514 steps a round, its
      // state round again only after 131584; 65536 = 127 * 514 + 258, the
      // last 258 leaving X1 at 129 just after a JNZ back.
      {"a count to zero inside a longer loop",
       {Ctl(kInc, 0, 1), Ctl(kJnz, 1, 1), Ctl(kInc, 0, 2), Ctl(kJmp, 1)},
       0,
       129,
       127,
       HYPERFAST,
       0},
      // REPEAT onto itself: the stack fills to its ten frames, then stays.
      {"a repeat onto itself",
       {Ctl(kJmp, 2), Ctl(kRepeat, 3), Ctl(kJmp, 2)},
       2,
       0,
       0,
       HYPERFAST,
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Start(c.phases);
    Tick();
    EXPECT_EQ(Position, c.position);
    EXPECT_EQ(Registers[0], c.x1);
    EXPECT_EQ(Registers[1], c.x2);
    EXPECT_EQ(Speed, c.speed);
    EXPECT_EQ(RepeatDepth, c.depth);
    EXPECT_EQ(TicksLeft, 0);
    EXPECT_EQ(Text(kSpeedNameColumn, kSpeedNameColumn + kSpeedNameLength - 1, kSpeedNameRow),
              std::string(SpeedNames[c.speed - 1].data(), kSpeedNameLength));
    EXPECT_EQ(Text(kPositionColumn, kPositionColumn + 3, kPositionRow),
              std::string(FourWide(c.position).data()));
    TearDown();
  }
}

TEST_F(TickHandlerTest, FramesLeftOpenByTheWrapStayUpToTen) {
  Start({Ctl(kRepeat, 1), C4()});
  Ticks(12);
  EXPECT_EQ(RepeatDepth, 10);
  for (int f = 0; f < 10; ++f) EXPECT_EQ(RepeatStack[f].ReturnPos, 1) << "frame " << f + 1;
  RestartPlima();
  EXPECT_EQ(RepeatDepth, 0);
}

TEST_F(TickHandlerTest, StoppedButLinkedSilencesEveryTickAndMovesTheWatch) {
  Start({C4(4)}, HYPERFAST, /*play=*/false);
  for (int i = 0; i < 3; ++i) {
    platform::SpeakerOn(440);
    Tick();
    EXPECT_EQ(platform::SpeakerHz(), 0) << i;
    EXPECT_EQ(WatchFrame, 2 + i) << i;
  }
  EXPECT_EQ(Position, 0);
  EXPECT_EQ(TicksLeft, 0);
}

TEST_F(TickHandlerTest, ChainsToTheOldVectorAfterItsWorkOnEveryTick) {
  Start({C4(2), Ctl(kEndPlw)});
  for (int i = 1; i <= 10; ++i) {
    Tick();
    EXPECT_EQ(chain_log.calls, i);
    EXPECT_EQ(chain_log.watch_frame_seen, WatchFrame) << "the watch steps before the chain";
  }
  EXPECT_FALSE(Playing);
}

TEST_F(TickHandlerTest, PositionsOutsideTheTableReadAsEmptyPhases) {
  // A range beyond the table's 2000 entries (only a bad range store makes
  // one) never reads past its end: such positions play as entry 0, a pause
  // of 65536 ticks.
  Start({C4()});
  SetPlimaBeginPos(2001);
  Ticks(3);
  EXPECT_EQ(Position, 2001);
  EXPECT_EQ(TicksLeft, 65534);
  EXPECT_EQ(platform::SpeakerHz(), 0);
}

}  // namespace
}  // namespace player_test
