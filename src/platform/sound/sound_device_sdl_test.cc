#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/pc_seams.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "platform/sound/sound_device.h"
#include "platform/sound/synth.h"
#include "testing/samples.h"

namespace platform {
namespace {

class SoundDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTicks();
    ResetSpeaker();
    raw_path_ = ::testing::TempDir() + "sound_device_test_" + std::to_string(getpid()) + ".raw";
  }
  void TearDown() override {
    CloseSoundDevice();
    ResetTicks();
    ResetSpeaker();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::remove(raw_path_.c_str());
  }

  std::vector<int16_t> ReadRaw() { return testing_support::ReadRawSamples(raw_path_); }

  std::string raw_path_;
};

// Ticks 2 to 19 sound 880 Hz (divisor 1355, 880.58 Hz).
constexpr uint64_t kOnTick = 2;
constexpr uint64_t kOffTick = 20;
void TuneVector() {
  const uint64_t tick = TicksFired();
  if (tick == kOnTick) SpeakerOn(880);
  if (tick == kOffTick) SpeakerOff();
}

TEST_F(SoundDeviceTest, PlaysTheTicksToneForItsTicks) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw_path_.c_str(), 1);
  std::string why_not;
  ASSERT_TRUE(OpenSoundDevice(&why_not)) << why_not;
  ASSERT_TRUE(SoundDeviceOpen());
  const int rate = SoundSampleRateHz();
  ASSERT_EQ(rate, 48000);  // the disk driver takes what is asked for

  // The device's callback fires the ticks: once it has fired a few past the
  // switch-off, the switch-off and its edge are in the stream.
  SetTickVector(&TuneVector);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (TicksFired() < kOffTick + 2 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(TicksFired(), kOffTick + 2) << "the device's callback fires no ticks";
  CloseSoundDevice();
  EXPECT_FALSE(SoundDeviceOpen());
  EXPECT_EQ(GetToneOutput(), nullptr);

  const std::vector<int16_t> v = ReadRaw();
  size_t first = 0;
  while (first < v.size() && v[first] == 0) ++first;
  size_t last = v.size();
  while (last > first && v[last - 1] == 0) --last;
  ASSERT_LT(first, last) << "no tone in " << v.size() << " samples";

  // The tone lasts its 18 ticks on the device's clock (the edges add their
  // width, less the samples too near 0 to count).
  const double want_frames = double(kOffTick - kOnTick) * kPitClocksPerTick * rate / kPitHz;
  EXPECT_NEAR(double(last - first), want_frames + SquareSynth::kEdgeSamples, 64.0);

  size_t crossings = 0;
  double t_first = 0, t_last = 0;
  for (size_t i = first + 100; i < last - 100; ++i) {
    const int a = v[i - 1], b = v[i];
    if ((a < 0) != (b < 0)) {
      const double t = i - 1 + double(a) / (a - b);
      if (crossings++ == 0) t_first = t;
      t_last = t;
    }
  }
  ASSERT_GT(crossings, 100u);
  const double hz = rate * (crossings - 1) / (2 * (t_last - t_first));
  EXPECT_NEAR(hz, double(kPitHz) / 1355, 0.005 * kPitHz / 1355);
}

TEST_F(SoundDeviceTest, ClosingEndsInSilenceEvenOverAToneQueuedAhead) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw_path_.c_str(), 1);
  std::string why_not;
  ASSERT_TRUE(OpenSoundDevice(&why_not)) << why_not;
  SpeakerOn(880);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // A change of tone, placed the latency ahead by the next callback: the
  // close must not let it (or the tone before it) sound on.
  SpeakerOn(440);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  CloseSoundDevice();

  const std::vector<int16_t> v = ReadRaw();
  const size_t tail = 48000 / 10;  // 100 ms: what the device may still hold
  ASSERT_GT(v.size(), tail);
  EXPECT_NE(std::count(v.begin(), v.end() - tail, 0), static_cast<long>(v.size() - tail))
      << "no tone at all";
  EXPECT_EQ(std::count(v.end() - tail, v.end(), 0), static_cast<long>(tail))
      << "the sound does not end in 100 ms of silence";
}

// No device plays, so the wall clock drives and no audio thread renders a
// sound nobody hears: with no device at all (an error, said once per open)
// and with SDL's silent dummy driver asked for (no error).
TEST_F(SoundDeviceTest, WithoutADeviceNothingIsOpenedAndTheWallClockDrives) {
  struct Case {
    const char* driver;
    bool answer;
  };
  for (const Case& c : {Case{"no-such-driver", false}, Case{"dummy", true}}) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    std::string why_not;
    EXPECT_EQ(OpenSoundDevice(&why_not), c.answer);
    EXPECT_EQ(why_not.empty(), c.answer) << why_not;
    EXPECT_FALSE(SoundDeviceOpen()) << "nothing plays: the wall clock drives";
    EXPECT_EQ(SoundSampleRateHz(), 0);
    EXPECT_EQ(GetToneOutput(), nullptr);
    std::string again;
    EXPECT_EQ(OpenSoundDevice(&again), c.answer);  // asked once: the same answer
    EXPECT_EQ(again, why_not);
    SpeakerOn(440);
    FireTick();
    SpeakerOff();
    CloseSoundDevice();
    CloseSoundDevice();  // closed: nothing happens
  }
  // A close forgets the answer: the next open asks SDL again.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw_path_.c_str(), 1);
  std::string why_not;
  EXPECT_TRUE(OpenSoundDevice(&why_not)) << why_not;
  EXPECT_TRUE(SoundDeviceOpen());
  EXPECT_NE(GetToneOutput(), nullptr);
  CloseSoundDevice();
  EXPECT_EQ(GetToneOutput(), nullptr);
}

TEST_F(SoundDeviceTest, OpensAndClosesWithoutAWordOnStderr) {
  // Whatever the host has (a card, a sound server, nothing), neither ALSA nor
  // SDL may write over the screen, once the program has quietened them.
  QuietSoundLibraries();
  ::testing::internal::CaptureStderr();
  std::string why_not;
  OpenSoundDevice(&why_not);
  SpeakerOn(440);
  SpeakerOff();
  CloseSoundDevice();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace platform
