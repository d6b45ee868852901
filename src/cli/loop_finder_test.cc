#include "cli/loop_finder.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "testing/machine/player_fixture.h"

namespace {

using player_test::C4;
using player_test::Ctl;
using player_test::D4;
using player_test::E4;

class LoopFinderTest : public player_test::PlayerTest {
 protected:
  // The player after each of n ticks: position, ticks left, tone.
  std::vector<std::tuple<int, int, int>> Play(int n) {
    std::vector<std::tuple<int, int, int>> ticks;
    for (int i = 0; i < n; ++i) {
      platform::FireTick();
      ticks.emplace_back(Position, TicksLeft, platform::SpeakerHz());
    }
    return ticks;
  }
};

TEST_F(LoopFinderTest, FindsTheIntroAndTheLoopOfTunes) {
  const struct {
    const char* what;
    std::vector<PlimaPhase> phases;
    TuneLoop::Kind kind;
    int64_t intro, loop;
    bool silent;
  } cases[] = {
      // The state at tick 0 (position 0) never comes again: the loop's first
      // state is the C's first tick, its splice after the pause's first.
      {"a loop of the whole tune",
       {C4(2), Ctl(kPause, 1), Ctl(kJmp, 1)},
       TuneLoop::kLoops,
       7,
       9,
       true},
      // C, then D and a pause for ever: the loop's state first comes at the
      // D (tick 4), its splice after the pause's first tick (tick 7).
      {"an intro", {C4(1), D4(1), Ctl(kPause, 1), Ctl(kJmp, 2)}, TuneLoop::kLoops, 7, 6, true},
      // Three rounds of a register loop, then E for ever without a rest.
      {"registers, then no silence",
       {Ctl(kMov, 3, 1), C4(1), Ctl(kDec, 0, 1), Ctl(kJnz, 2, 1), E4(1), Ctl(kJmp, 5)},
       TuneLoop::kLoops,
       10,
       3,
       false},
      {"a REPEAT inside the loop",
       {Ctl(kRepeat, 2), C4(1), Ctl(kEndRep), Ctl(kPause, 2), Ctl(kJmp, 1)},
       TuneLoop::kLoops,
       10,
       15,
       true},
      {"an end", {C4(1), Ctl(kEndPlw)}, TuneLoop::kEnds, 0, 0, false},
      // 256 rounds of a register that is never reset: longer than the search.
      {"too long", {C4(1), Ctl(kInc, 0, 2), Ctl(kJmp, 1)}, TuneLoop::kTooLong, 0, 0, false},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    Start(c.phases, NORMAL);
    const TuneLoop loop = FindTuneLoop(500);
    EXPECT_EQ(c.kind, loop.kind) << c.what;
    EXPECT_EQ(c.intro, loop.intro_ticks) << c.what;
    EXPECT_EQ(c.loop, loop.loop_ticks) << c.what;
    EXPECT_EQ(c.silent, loop.silent_splice) << c.what;
    // The player is where it was: it plays the loop from the intro on.
    const auto ticks = Play(static_cast<int>(loop.intro_ticks + 3 * loop.loop_ticks) + 5);
    if (loop.kind != TuneLoop::kLoops) continue;
    for (size_t k = static_cast<size_t>(loop.intro_ticks); k + loop.loop_ticks < ticks.size();
         ++k) {
      ASSERT_EQ(ticks[k], ticks[k + loop.loop_ticks]) << c.what << ", tick " << k;
    }
    if (c.silent && loop.intro_ticks > 0) {
      EXPECT_EQ(0, std::get<2>(ticks[loop.intro_ticks - 1])) << c.what << ": silent before";
    }
  }
}

}  // namespace
