// A short tune through the whole live road: the compiler, the player on the
// tick the device's callback fires, the speaker and the sound device (SDL's
// disk driver, which writes the samples to a file), checked from the
// recorded samples. Nothing here waits a fixed time: the end comes when the
// device has fired ticks past the tune's last change.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "compiler/compile.h"
#include "machine/tune_load.h"
#include "platform/pc/speaker.h"
#include "platform/pc/text_console.h"
#include "platform/pc/tick.h"
#include "platform/sound/sound_device.h"
#include "platform/sound/synth.h"
#include "player/controls.h"
#include "testing/machine/machine_reset.h"
#include "testing/samples.h"
#include "testing/scratch_dir.h"
#include "toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;

// The frequency of a stretch of square wave, from its zero crossings.
double FrequencyOf(const std::vector<int16_t>& v, size_t from, size_t to, int rate) {
  size_t crossings = 0;
  double t_first = 0, t_last = 0;
  for (size_t i = from + 1; i < to; ++i) {
    const int a = v[i - 1], b = v[i];
    if ((a < 0) != (b < 0)) {
      const double t = i - 1 + double(a) / (a - b);
      if (crossings++ == 0) t_first = t;
      t_last = t;
    }
  }
  return crossings < 3 ? 0 : rate * (crossings - 1) / (2 * (t_last - t_first));
}

TEST(SoundPathTest, ATuneSoundsItsTonesForTheirTicks) {
  const ScratchDir scratch(ScratchDir::kStay);  // removed on every way out
  const fs::path& dir = scratch.path();
  const std::string raw = (dir / "out.raw").string();
  std::ofstream(dir / "tune.mus") << "SPEED normal\n4A 4\n5A 4\nENDPLW\n";  // 12 ticks each

  testing_support::ResetMachine();
  ASSERT_TRUE(CompileSource((dir / "TUNE.MUS").string()));
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  std::string why_not;
  ASSERT_TRUE(platform::OpenSoundDevice(&why_not)) << why_not;
  const int rate = platform::SoundSampleRateHz();

  ASSERT_TRUE(platform::SoundDeviceOpen());
  LinkPlima(ON);
  SetPlima(OFF);
  ResetPlima();
  SetPlimaSpeed(NORMAL);
  SetPlima(ON);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (PlimaPlaying() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(PlimaPlaying()) << "the end phase never came";
  // The end phase switched the speaker off on the tick just fired: two ticks
  // more and the switch-off's edge is in the stream.
  const uint64_t end_tick = platform::TicksFired();
  while (platform::TicksFired() < end_tick + 2 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  LinkPlima(OFF);
  platform::CloseSoundDevice();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");

  const std::vector<int16_t> v = testing_support::ReadRawSamples(raw);

  size_t first = 0;
  while (first < v.size() && v[first] == 0) ++first;
  size_t last = v.size();
  while (last > first && v[last - 1] == 0) --last;
  ASSERT_LT(first, last) << "no tone in " << v.size() << " samples";
  EXPECT_EQ(v.back(), 0) << "the recording ends in silence";

  // 24 ticks of tone in all, exact on the device clock; the first 12 ticks at
  // octave 4's A, the next 12 an octave up (FreqTable 878 and 1756 Hz).
  const double tick_frames = double(platform::kPitClocksPerTick) * rate / platform::kPitHz;
  EXPECT_NEAR(double(last - first), 24 * tick_frames + platform::SquareSynth::kEdgeSamples, 64.0);
  const size_t middle = first + static_cast<size_t>(12 * tick_frames);
  const double low = FrequencyOf(v, first + 200, middle - 200, rate);
  const double high = FrequencyOf(v, middle + 200, last - 200, rate);
  const double want_low = double(platform::kPitHz) / platform::DivisorForHz(878);
  const double want_high = double(platform::kPitHz) / platform::DivisorForHz(1756);
  EXPECT_NEAR(low, want_low, 0.005 * want_low);
  EXPECT_NEAR(high, want_high, 0.005 * want_high);
}

}  // namespace
