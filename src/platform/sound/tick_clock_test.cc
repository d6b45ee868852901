// The tick clock against the faults of the device that drives it: buffers of
// any size, a foreground change between two buffers, a pause. The clock
// fires a score of its own here (one tone a tick, through the speaker), so
// the stream it should make is known sample for sample: each tick's change
// on the tick's own sample of a synthesiser that nothing else drives.
#include "platform/sound/tick_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/pc_seams.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "platform/sound/synth.h"

namespace platform {
namespace {

// The tones the ticks sound in turn (0: silence), and where each tick was
// fired on the stream.
struct Score {
  TickClock* clock = nullptr;
  std::vector<uint16_t> hz;
  std::vector<int64_t> fired_at;
};
Score score;

void PlayScore() {
  const size_t k = score.fired_at.size();
  score.fired_at.push_back(score.clock->position());
  SpeakerOn(score.hz[k % score.hz.size()]);  // 0 is off
}

// Low and high, tone after tone, the same tone twice, rests.
const std::vector<uint16_t> kTones = {65, 65, 0, 440, 1760, 0, 0, 3951, 131, 262};

class TickClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSpeaker();
    score = Score{};
    score.hz = kTones;
  }
  void TearDown() override {
    SetToneOutput(nullptr);
    ResetSpeaker();
    score = Score{};
  }

  // The stream of the score's ticks, each tick's change on its own sample.
  static std::vector<int16_t> Wanted(int rate_hz, int64_t samples) {
    SquareSynth synth(rate_hz);
    uint32_t sounding = 0;
    for (uint64_t k = 0; TickClock::TickSample(k, rate_hz) < samples; ++k) {
      const uint32_t divisor = DivisorForHz(kTones[k % kTones.size()]);
      if (divisor != sounding) synth.ChangeAtSample(TickClock::TickSample(k, rate_hz), divisor);
      sounding = divisor;
    }
    std::vector<int16_t> out(static_cast<size_t>(samples));
    synth.Render(out.data(), out.size());
    return out;
  }

  // The clock's stream, in buffers of the given sizes in turn.
  static std::vector<int16_t> Play(TickClock* clock, int64_t samples,
                                   const std::vector<int>& buffer_frames) {
    std::vector<int16_t> out(static_cast<size_t>(samples));
    size_t turn = 0;
    while (clock->position() < samples) {
      const int64_t n = std::min<int64_t>(buffer_frames[turn++ % buffer_frames.size()],
                                          samples - clock->position());
      clock->Render(out.data() + clock->position(), static_cast<size_t>(n));
    }
    return out;
  }
};

TEST_F(TickClockTest, TickSampleIsTheTimerChipsClockScaledDown) {
  struct Case {
    uint64_t k;
    int rate;
    int64_t sample;  // floor(k * 65536 * rate / 1193182)
  };
  const Case cases[] = {
      {0, 48000, 0},
      {1, 48000, 2636},
      {18, 44100, 43599},
      {1000, 8000, 439403},
      {123456789, 192000, 1301935422919},
      // Beyond 64 bits in the product.
      {10000000000000, 192000, 105456770216111205},
      {1099511627779, 44100, 2663248269820775},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TickClock::TickSample(c.k, c.rate), c.sample) << c.k << " at " << c.rate;
  }
}

// Whatever the buffers' sizes (one sample, odd, a tick's worth, seconds),
// every tick fires on its own sample and the stream is the same.
TEST_F(TickClockTest, BuffersOfAnySizeMakeTheSameStream) {
  struct Case {
    const char* name;
    int rate;
    std::vector<int> buffer_frames;
  };
  const std::vector<Case> cases = {
      {"1024 at 48 kHz", 48000, {1024}},
      {"one sample at a time", 8000, {1}},
      {"odd sizes at 44.1 kHz", 44100, {1, 7, 4096, 333, 1023, 2, 16384}},
      {"one buffer of ten seconds", 22050, {220500}},
      {"a tick's worth and one", 48000, {2636, 2637}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const int64_t samples = 10 * c.rate;
    TickClock clock(c.rate, &PlayScore);
    score.clock = &clock;
    SetToneOutput(&clock);
    const std::vector<int16_t> stream = Play(&clock, samples, c.buffer_frames);
    SetToneOutput(nullptr);

    const std::vector<int16_t> want = Wanted(c.rate, samples);
    const auto diff = std::mismatch(stream.begin(), stream.end(), want.begin());
    EXPECT_EQ(diff.first, stream.end()) << "differs from sample " << (diff.first - stream.begin());
    ASSERT_EQ(score.fired_at.size(), clock.ticks());
    for (uint64_t k = 0; k < clock.ticks(); ++k) {
      ASSERT_EQ(score.fired_at[k], TickClock::TickSample(k, c.rate)) << "tick " << k;
    }
    EXPECT_GE(clock.NextTickSample(), samples) << "every tick before the end has fired";
    EXPECT_LT(TickClock::TickSample(clock.ticks() - 1, c.rate), samples);
  }
}

// A change made outside a tick lands on the first sample of the next buffer;
// of several, the last; a tick on that same sample comes after it.
TEST_F(TickClockTest, AForegroundChangeLandsOnTheNextBuffer) {
  score.hz = {0};  // tick 0 keeps the speaker off
  TickClock clock(48000, &PlayScore);
  score.clock = &clock;
  SetToneOutput(&clock);
  std::vector<int16_t> stream(4636);
  clock.Render(stream.data(), 1000);
  SpeakerOn(1000);
  SpeakerOn(440);
  clock.Render(stream.data() + 1000, 1000);
  SpeakerOff();
  clock.Render(stream.data() + 2000, 636);  // up to tick 1, on 2636
  score.hz = {880};
  SpeakerOn(220);
  clock.Render(stream.data() + 2636, 2000);
  SetToneOutput(nullptr);

  SquareSynth want(48000);
  want.ChangeAtSample(1000, DivisorForHz(440));
  want.ChangeAtSample(2000, 0);
  want.ChangeAtSample(2636, DivisorForHz(880));
  std::vector<int16_t> wanted(stream.size());
  want.Render(wanted.data(), wanted.size());
  EXPECT_EQ(stream, wanted);
}

// Stopped and continued: from the pause on silence, no tick, the
// foreground's changes dropped; the resume sounds its tone at once and the
// next tick comes as far after it as it was due after the pause.
TEST_F(TickClockTest, APauseSilencesAndHoldsTheTicks) {
  score.hz = {440};
  TickClock clock(48000, &PlayScore);
  score.clock = &clock;
  SetToneOutput(&clock);
  std::vector<int16_t> buffer(48000);
  clock.Render(buffer.data(), 4000);  // ticks 0 and 1: 440 Hz sounds
  const uint64_t ticks = clock.ticks();
  const int64_t due = clock.NextTickSample() - clock.position();
  clock.Pause();
  SpeakerOn(1000);  // dropped: the process is stopped
  clock.Render(buffer.data(), 48000);
  EXPECT_EQ(clock.ticks(), ticks);
  const int edge = SquareSynth::kEdgeSamples;
  EXPECT_NE(std::count(buffer.begin(), buffer.begin() + edge, 0), edge) << "the tone stops";
  EXPECT_EQ(std::count(buffer.begin() + edge, buffer.end(), 0), 48000 - edge) << "silent";

  clock.Resume(DivisorForHz(440));
  EXPECT_EQ(clock.NextTickSample() - clock.position(), due);
  const int64_t resumed = clock.position();
  score.hz = {0};  // the next tick switches off
  clock.Render(buffer.data(), static_cast<size_t>(due + 1000));
  EXPECT_EQ(clock.ticks(), ticks + 1);
  EXPECT_EQ(score.fired_at.back(), resumed + due);
  SquareSynth want(48000);
  want.ChangeAtSample(0, DivisorForHz(440));
  want.ChangeAtSample(due, 0);
  std::vector<int16_t> wanted(static_cast<size_t>(due + 1000));
  want.Render(wanted.data(), wanted.size());
  // The resumed tone starts afresh, as from silence: the pause's edge has
  // died away.
  EXPECT_TRUE(std::equal(wanted.begin(), wanted.end(), buffer.begin()));
  SetToneOutput(nullptr);
}

}  // namespace
}  // namespace platform
