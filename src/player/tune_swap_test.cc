#include "player/tune_swap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/pc/gate.h"
#include "player/phase_table.h"
#include "player/status_cells.h"
#include "testing/machine/player_fixture.h"

namespace player_test {
namespace {

using TuneSwapTest = PlayerTest;

// A table of kPhaseTableSize entries holding the phases at 1..n.
std::vector<PlimaPhase> Table(const std::vector<PlimaPhase>& phases) {
  std::vector<PlimaPhase> table(kPhaseTableSize, PlimaPhase{});
  for (size_t i = 0; i < phases.size(); ++i) table[i + 1] = phases[i];
  return table;
}

TEST_F(TuneSwapTest, PositionAndRangeAfterTheSwap) {
  struct Case {
    const char* name;
    std::vector<PlimaPhase> old_tune;
    uint16_t begin, end;  // 0: the reset's whole tune
    int ticks;            // played before the swap, at HYPERFAST
    std::vector<PlimaPhase> new_tune;
    uint16_t position, new_begin, new_end;
    uint16_t next_position;  // after one more tick
    uint16_t next_hz;
    int next_ticks_left = -1;  // after that tick; -1: not looked at
  } cases[] = {
      {"inside the new tune: the new tune's phase at the position begins afresh",
       {C4(), D4(), E4(), F4()},
       0,
       0,
       2,
       {G4(), G4(), E4()},
       1,
       1,
       3,
       2,
       kG},
      {"a long note: the new phase's pitch and length, not the old one's",
       {C4(2000), D4()},
       0,
       0,
       5,
       {E4(3), D4()},
       0,
       1,
       2,
       1,
       kE,
       2},
      {"stopped on the end phase: a start begins the new phase there",
       {C4(), Ctl(kEndPlw)},
       0,
       0,
       2,
       {C4(), E4()},
       1,
       1,
       2,
       2,
       kE,
       0},
      {"past the new tune's end: on at the range's begin",
       {C4(), D4(), E4(), F4()},
       0,
       0,
       4,
       {G4(), D4()},
       0,
       1,
       2,
       1,
       kG},
      {"a range that still fits stays",
       {C4(), D4(), E4(), F4(), G4()},
       2,
       3,
       0,
       {C4(), D4(), E4(), F4()},
       0,
       2,
       3,
       1,
       kC},
      {"a range that no longer fits becomes the whole tune",
       {C4(), D4(), E4(), F4(), G4()},
       2,
       5,
       0,
       {C4(), D4(), E4(), F4()},
       0,
       1,
       4,
       1,
       kC},
      {"the whole tune stays the whole tune when it grows",
       {C4(), D4()},
       0,
       0,
       1,
       {C4(), D4(), E4(), F4()},
       0,
       1,
       4,
       1,
       kC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Start(c.old_tune);
    if (c.begin != 0) SetPlimaBeginPos(c.begin);
    if (c.end != 0) SetPlimaEndPos(c.end);
    Ticks(c.ticks);
    const bool playing = Playing;
    const std::vector<PlimaPhase> table = Table(c.new_tune);
    ReplaceTune(table.data(), static_cast<uint16_t>(c.new_tune.size()));
    EXPECT_EQ(Playing, playing);
    EXPECT_EQ(PhaseCount, c.new_tune.size());
    EXPECT_EQ(Position, c.position);
    EXPECT_EQ(BeginPos, c.new_begin);
    EXPECT_EQ(EndPos, c.new_end);
    EXPECT_EQ(Text(75, 78, 2), std::string(FourWide(c.position).data()));
    EXPECT_EQ(Text(kEndColumn, kEndColumn + kRangeWidth - 1, kRangeRow),
              std::string(FourWide(c.new_end).data()));
    if (!Playing) SetPlima(ON);
    Tick();
    EXPECT_EQ(Position, c.next_position);
    EXPECT_EQ(platform::SpeakerHz(), c.next_hz);
    if (c.next_ticks_left >= 0) {
      EXPECT_EQ(TicksLeft, c.next_ticks_left);
    }
    TearDown();
  }
}

TEST_F(TuneSwapTest, OpenBlocksStayWhileTheirRepeatIsStillThere) {
  struct Case {
    const char* name;
    std::vector<PlimaPhase> new_tune;
    uint8_t depth;
  } cases[] = {
      {"the REPEAT is still one", {Ctl(kRepeat, 5), D4(), Ctl(kEndRep)}, 1},
      {"the REPEAT's phase is a note now", {C4(), D4(), Ctl(kEndRep)}, 0},
      {"the REPEAT is past the end", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Start({Ctl(kRepeat, 5), C4(4), Ctl(kEndRep)});
    Ticks(2);  // inside the block's note
    ASSERT_EQ(RepeatDepth, 1);
    const std::vector<PlimaPhase> table = Table(c.new_tune);
    ReplaceTune(table.data(), static_cast<uint16_t>(c.new_tune.size()));
    EXPECT_EQ(RepeatDepth, c.depth);
    TearDown();
  }
}

}  // namespace
}  // namespace player_test

namespace player_test {
namespace {

// The swap against a running tick: under ThreadSanitizer this finds any
// access to PhaseTable, PhaseCount or the player's state outside the gate.
TEST_F(TuneSwapTest, SwapsRaceFreeAgainstTheTick) {
  Start({Ctl(kRepeat, 2), C4(), D4(), Ctl(kEndRep), E4(), Ctl(kJmp, 1)});
  const std::vector<PlimaPhase> tunes[] = {
      Table({Ctl(kRepeat, 1), C4(), Ctl(kEndRep), Ctl(kJmp, 2)}),
      Table({C4(), D4(), E4(), F4(), G4(), Ctl(kJz, 1, 1), Ctl(kJmp, 3)}),
      Table({G4()}),
  };
  const uint16_t counts[] = {4, 7, 1};
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> fired{0};
  std::thread ticker([&] {
    while (!stop.load()) {
      platform::FireTick();
      fired.fetch_add(1);
    }
  });
  for (int round = 0; round < 3000; ++round) {
    const uint64_t until = fired.load() + 1;
    while (fired.load() < until) std::this_thread::yield();
    ReplaceTune(tunes[round % 3].data(), counts[round % 3]);
    // What a tick may rely on after every swap.
    platform::InterruptsOff gate;
    ASSERT_LE(EndPos, PhaseCount);
    ASSERT_LE(Position, PhaseCount);
  }
  stop = true;
  ticker.join();
}

}  // namespace
}  // namespace player_test
