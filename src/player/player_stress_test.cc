// The tick and the foreground share PlayerState, PhaseTable and the video
// cells through the interrupt gate. Run under ThreadSanitizer (a build with
// DEZAZUR_TSAN, under `setarch -R`), this finds any access that misses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/pc/gate.h"
#include "platform/pc/video.h"
#include "player/phase_table.h"
#include "testing/machine/player_fixture.h"

namespace player_test {
namespace {

using PlayerStressTest = PlayerTest;

// Waits until the ticking thread has fired a few more ticks.
void LetTicksRun(const std::atomic<uint64_t>& fired, uint64_t count) {
  const uint64_t until = fired.load() + count;
  while (fired.load() < until) std::this_thread::yield();
}

TEST_F(PlayerStressTest, TickAndControlsRaceFree) {
  // Every operation code on the way: repeats, jumps, registers, speeds, the
  // end (reached in the rounds whose range ends at phase 18).
  Start({Ctl(kSpeed, HYPERFAST), Ctl(kMov, 3, 1), Ctl(kRepeat, 2), C4(), D4(), Ctl(kEndRep),
         Ctl(kInc, 0, 2), Ctl(kDec, 0, 1), Ctl(kJnz, 3, 1), Ctl(kJz, 12, 1), E4(), Ctl(kJmp, 14),
         E4(), Ctl(kPause, 1), Ctl(kSpeed, FAST), F4(), Ctl(11, 1), Ctl(kEndPlw)},
        HYPERFAST, /*play=*/false);
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> fired{0};
  std::thread ticker([&] {
    while (!stop.load()) {
      platform::FireTick();
      fired.fetch_add(1);
    }
  });
  // The terminal's side: copies the page under the gate.
  std::thread terminal([&] {
    uint8_t copy[platform::kVideoPageBytes];
    while (!stop.load()) {
      platform::InterruptsOff gate;
      std::copy_n(VideoBuffer, platform::kVideoPageBytes, copy);
    }
  });

  constexpr int kRounds = 2000;
  int played_rounds = 0, ended_rounds = 0;
  for (int round = 0; round < kRounds; ++round) {
    LinkPlima(ON);
    SetPlima(!PlimaPlaying());
    SetPlima(ON);
    LetTicksRun(fired, 2);
    SetPlimaSpeed(static_cast<uint8_t>(1 + round % 6));
    const uint8_t speed = PlimaSpeed();
    if (speed > HYPERFAST) SetPlimaSpeed(speed - 1);
    if (PlimaPlaying()) ++played_rounds;
    SetPlimaBeginPos(static_cast<uint16_t>(1 + round % 5));
    SetPlimaEndPos(static_cast<uint16_t>(PhaseCount - round % 3));
    RestartPlima();
    LetTicksRun(fired, round % 3 == 0 ? 30 : 2);
    if (!PlimaPlaying()) ++ended_rounds;
    (void)PlimaPosition();
    (void)PlimaBeginPos();
    (void)PlimaEndPos();
    if (round % 7 == 0) {
      LinkPlima(OFF);
      LetTicksRun(fired, 1);
      LinkPlima(ON);
    }
    if (round % 3 == 0) ResetPlima();
    SetPlima(OFF);
    if (!PlimaLinked()) LinkPlima(ON);
  }
  SetPlima(OFF);
  LinkPlima(OFF);
  stop.store(true);
  ticker.join();
  terminal.join();

  EXPECT_GT(played_rounds, 0);
  EXPECT_GT(ended_rounds, 0);
  EXPECT_EQ(platform::GetTickVector(), &ChainedVector);
  EXPECT_LE(RepeatDepth, kRepeatFrames);
  EXPECT_GE(Speed, HYPERFAST);
  EXPECT_LE(Speed, HYPERSLOW);
  EXPECT_GT(recorder_.Events().size(), 10u);
}

}  // namespace
}  // namespace player_test
