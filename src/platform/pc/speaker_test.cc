#include "platform/pc/speaker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/pc/pc_seams.h"
#include "platform/pc/tick.h"
#include "testing/tone_recorder.h"

namespace platform {
namespace {
using testing_support::ToneEvent;
using testing_support::ToneRecorder;

class SpeakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTicks();
    ResetSpeaker();
    SetToneOutput(&recorder_);
  }
  void TearDown() override {
    ResetTicks();
    ResetSpeaker();
  }
  ToneRecorder recorder_;
};

TEST(DivisorForHzTest, DividesTheTimerClock) {
  struct Case {
    uint16_t hz;
    uint32_t divisor;
  };
  const Case cases[] = {
      {440, 2711},   // 1193182 / 440 = 2711.8, the chip takes the integer part
      {1000, 1193},  // 1000.15 Hz
      {19, 62799},   // the lowest frequency that fits 16 bits
      {18, 65535},   // 66287 does not: the largest divisor
      {1, 65535},    // as low as the chip goes: 18.2 Hz
      {65535, 18},   // 59659 Hz
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DivisorForHz(c.hz), c.divisor) << c.hz << " Hz";
  }
}

// What each tick of a script does to the speaker: Hz, 0 off, -1 nothing,
// -2 on at 0 Hz.
std::vector<int> script;
void ScriptVector() {
  const uint64_t tick = TicksFired();
  if (tick >= script.size() || script[tick] == -1) return;
  if (script[tick] == -2) {
    SpeakerOn(0);
  } else if (script[tick] == 0) {
    SpeakerOff();
  } else {
    SpeakerOn(static_cast<uint16_t>(script[tick]));
  }
}

TEST_F(SpeakerTest, ChangesGoOutOnceWithTheirTickTime) {
  struct Case {
    const char* name;
    std::vector<int> per_tick;
    std::vector<ToneEvent> expected;
  };
  constexpr int64_t T = kPitClocksPerTick;
  const Case cases[] = {
      {"off while off is no change", {0, 0, 0}, {}},
      {"a note, held, then stopped every tick", {440, 440, -1, 0, 0, 0}, {{0, 2711}, {3 * T, 0}}},
      {"two notes without a gap", {440, 1000, 0}, {{0, 2711}, {T, 1193}, {2 * T, 0}}},
      {"a new frequency is a new tone", {440, 441, 0}, {{0, 2711}, {T, 2705}, {2 * T, 0}}},
      {"frequencies of one divisor are one tone", {20000, 20100, 0}, {{0, 59}, {2 * T, 0}}},
      {"on at 0 Hz is off", {440, -2, -2}, {{0, 2711}, {T, 0}}},
  };
  for (const Case& c : cases) {
    ResetTicks();
    ResetSpeaker();
    recorder_.Clear();
    SetToneOutput(&recorder_);
    script = c.per_tick;
    SetTickVector(&ScriptVector);
    for (size_t i = 0; i < c.per_tick.size(); ++i) FireTick();
    EXPECT_EQ(recorder_.Events(), c.expected) << c.name;
  }
}

TEST_F(SpeakerTest, RemembersTheFrequencyWhileTheToneSounds) {
  EXPECT_EQ(SpeakerHz(), 0);
  SpeakerOn(20000);
  EXPECT_EQ(SpeakerHz(), 20000);
  SpeakerOn(20100);  // the same divisor: no change goes out, the Hz is the last given
  EXPECT_EQ(SpeakerHz(), 20100);
  SpeakerOff();
  EXPECT_EQ(SpeakerHz(), 0);
  EXPECT_EQ(recorder_.Events(), (std::vector<ToneEvent>{{0, 59}, {0, 0}}));
}

TEST_F(SpeakerTest, ForegroundChangesUseTheManualClock) {
  FireTick();
  FireTick();
  SpeakerOn(1000);  // between ticks 1 and 2: the clock stands at tick 2
  EXPECT_EQ(recorder_.Events(), (std::vector<ToneEvent>{{2 * kPitClocksPerTick, 1193}}));
}

TEST_F(SpeakerTest, ANewOutputHearsTheToneThatSounds) {
  SpeakerOn(1000);
  ToneRecorder late;
  FireTick();
  SetToneOutput(&late);
  EXPECT_EQ(late.Events(), (std::vector<ToneEvent>{{kPitClocksPerTick, 1193}}));
  SetToneOutput(nullptr);
  SpeakerOff();  // goes nowhere
  EXPECT_EQ(late.Events().size(), 1u);
  EXPECT_EQ(recorder_.Events().size(), 1u);
}

// The tick and the foreground both drive the speaker; under the real-time
// clock every stamp still runs forward.
std::atomic<int> toggles{0};
void ToggleVector() {
  if (toggles.fetch_add(1) % 2 == 0) {
    SpeakerOn(500);
  } else {
    SpeakerOff();
  }
}

TEST_F(SpeakerTest, TickAndForegroundStampsRunForward) {
  SetTickVector(&ToggleVector);
  StartRealTimeTick();
  while (TicksFired() < 6) {
    SpeakerOn(2000);
    SpeakerOff();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  StopRealTimeTick();
  const std::vector<ToneEvent> events = recorder_.Events();
  ASSERT_GT(events.size(), 6u);
  for (size_t i = 1; i < events.size(); ++i) {
    EXPECT_LE(events[i - 1].pit_time, events[i].pit_time) << "change " << i;
    EXPECT_NE(events[i - 1].divisor, events[i].divisor) << "change " << i;
  }
}

}  // namespace
}  // namespace platform
