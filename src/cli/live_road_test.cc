// The live road without a sound device, threads or sleeps: the test is the
// device (it calls the audio callback's TickClock with buffers, on a device
// clock of its own) and the wall clock the foreground acts on (console keys
// between buffers). Whatever the device's clock does (drift, stalls, bursts,
// odd buffer sizes), the stream of a real tune must be that of an
// undisturbed device sample for sample, every tick fired: a stall delays the
// stream, it never changes it. With keys, each key's effect comes in at the
// first sample of the buffer after it. The render drives the same clock, so
// the file is that stream too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/batch_start.h"
#include "cli/render.h"
#include "console/command_loop.h"
#include "platform/pc/pc_seams.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "platform/sound/synth.h"
#include "platform/sound/tick_clock.h"
#include "player/controls.h"
#include "testing/audio_reader.h"
#include "testing/machine/machine_reset.h"
#include "testing/scratch_dir.h"

namespace {

using platform::TickClock;

// The stream is compared in blocks of this many samples, by a hash each, so
// hours of it need no memory.
constexpr int64_t kBlock = 8192;

uint64_t HashBlock(const int16_t* v, size_t n) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (size_t i = 0; i < n; ++i) {
    h = (h ^ static_cast<uint16_t>(v[i])) * 1099511628211ull;
  }
  return h;
}

// A stretch of the device clock that stalls: from wall time at_s on, the
// callback comes ms later. kDelay: the device underruns and the stream runs
// on later; kBurst: the late callbacks then come all at once, and the
// stream catches up with its schedule.
struct Stall {
  enum Kind { kDelay, kBurst };
  double at_s;
  double ms;
  Kind kind;
};

struct Case {
  const char* name;
  int rate_hz;
  double seconds;                  // the stream's length
  double device_ppm;               // the device clock against the wall clock
  std::vector<int> buffer_frames;  // the callbacks' sizes, in turn
  std::vector<Stall> stalls;
  double key_every_s = 0;  // > 0: a console key every so many wall seconds
};

// The stalls of a disturbed machine: one of 40 to 160 ms every 20 s.
std::vector<Stall> StallEvery20s(double seconds, Stall::Kind kind) {
  std::vector<Stall> s;
  uint32_t seed = 12345;
  for (double t = 7; t < seconds; t += 20) {
    seed = seed * 1103515245u + 12345u;
    s.push_back({t, 40.0 + (seed >> 16) % 121, kind});
  }
  return s;
}

// The keys the foreground presses in turn: stop, play, faster, restart,
// slower, reset (which stops), play.
constexpr char kKeys[] = {'\r', '\r', '+', 'R', '-', '!', '\r'};

// The tune: Greensleeves, which plays for ever (no ENDPLW).
class LiveRoadTest : public ::testing::Test {
 protected:
  void SetUp() override { StartTune(); }
  void TearDown() override {
    platform::SetToneOutput(nullptr);
    platform::ResetTicks();
  }

  void StartTune() {
    testing_support::ResetMachine();
    ASSERT_TRUE(CompileLoggingTo(stderr_sink(), tune_path_, {.save = false, .path = ""}));
    ASSERT_TRUE(StartBatchPlayer("", ""));
  }

  static FILE* stderr_sink() {
    static FILE* null = std::fopen("/dev/null", "w");
    return null;
  }

  // The stream of an undisturbed device: the clock in even buffers, each
  // key pressed between the two buffers that meet at the sample given for
  // it. This is how the render drives the clock (with no keys).
  std::vector<uint64_t> Reference(int rate_hz, int64_t samples,
                                  const std::vector<int64_t>& key_samples) {
    StartTune();
    TickClock clock(rate_hz, &platform::FireTick);
    platform::SetToneOutput(&clock);
    BlockHasher hasher;
    for (size_t key = 0; key < key_samples.size(); ++key) {
      hasher.RenderTo(&clock, key_samples[key]);
      DoCommand(static_cast<uint8_t>(kKeys[key % sizeof kKeys]));
    }
    hasher.RenderTo(&clock, samples);
    platform::SetToneOutput(nullptr);
    return hasher.hashes;
  }

  // Renders the clock block by block and hashes the blocks.
  struct BlockHasher {
    std::vector<int16_t> block = std::vector<int16_t>(kBlock);
    int64_t fill = 0;
    std::vector<uint64_t> hashes;

    void RenderTo(TickClock* source, int64_t end) {
      while (source->position() < end) {
        const int64_t n = std::min(end - source->position(), kBlock - fill);
        source->Render(block.data() + fill, static_cast<size_t>(n));
        Take(n);
      }
    }
    void Take(int64_t n) {
      fill += n;
      if (fill == kBlock) {
        hashes.push_back(HashBlock(block.data(), kBlock));
        fill = 0;
      }
    }
  };

  std::string tune_path_ = std::string(DEZAZUR_SOURCE_DIR) + "/examples/greensleeves_forever.mus";
};

// What the live road played.
struct Live {
  std::vector<uint64_t> hashes;
  std::vector<int64_t> key_samples;  // where each key's effect came in
  uint64_t ticks = 0;
};

Live PlayLive(const Case& c, int64_t samples) {
  TickClock clock(c.rate_hz, &platform::FireTick);
  platform::SetToneOutput(&clock);
  Live live;
  std::vector<int16_t> buffer(16384);
  std::vector<int16_t> block(kBlock);
  int64_t fill = 0;
  size_t turn = 0, stall = 0;
  double shift_s = 0;       // the stream's delay behind its schedule
  double burst_until = -1;  // callbacks due before this come at this time
  double next_key_s = c.key_every_s > 0 ? c.key_every_s * 0.37 : 1e300;
  const double device_rate = c.rate_hz * (1 + c.device_ppm * 1e-6);
  while (clock.position() < samples) {
    // When the device asks for the next buffer, on the wall clock: a stall
    // puts it off.
    double due_s = static_cast<double>(clock.position()) / device_rate + shift_s;
    while (stall < c.stalls.size() && c.stalls[stall].at_s <= due_s) {
      const Stall& s = c.stalls[stall++];
      if (s.kind == Stall::kDelay) {
        shift_s += s.ms / 1000;
        due_s += s.ms / 1000;
      } else {
        burst_until = due_s + s.ms / 1000;
      }
    }
    if (due_s < burst_until) due_s = burst_until;
    // The foreground's keys that come before it.
    while (next_key_s <= due_s) {
      DoCommand(static_cast<uint8_t>(kKeys[live.key_samples.size() % sizeof kKeys]));
      live.key_samples.push_back(clock.position());
      next_key_s += c.key_every_s;
    }
    const int64_t n = std::min<int64_t>(c.buffer_frames[turn++ % c.buffer_frames.size()],
                                        samples - clock.position());
    clock.Render(buffer.data(), static_cast<size_t>(n));
    for (int64_t i = 0; i < n;) {
      const int64_t part = std::min(n - i, kBlock - fill);
      std::copy_n(buffer.data() + i, part, block.data() + fill);
      fill += part;
      i += part;
      if (fill == kBlock) {
        live.hashes.push_back(HashBlock(block.data(), kBlock));
        fill = 0;
      }
    }
  }
  live.ticks = clock.ticks();
  platform::SetToneOutput(nullptr);
  return live;
}

TEST_F(LiveRoadTest, TheStreamIsTheSameWhateverTheDeviceClockDoes) {
  const std::vector<int> k1024 = {1024};
  const std::vector<Case> cases = {
      {"equal clocks, a minute", 48000, 60, 0, k1024, {}},
      {"device +100 ppm, two hours", 8000, 7200, 100, {171}, {}},
      {"device -100 ppm, two hours", 8000, 7200, -100, {171}, {}},
      {"device +0.8 %, two hours", 8000, 7200, 8000, {171}, {}},
      {"a stall of 100 ms", 48000, 30, 0, k1024, {{10, 100, Stall::kDelay}}},
      {"a stall of 300 ms", 48000, 30, 0, k1024, {{10, 300, Stall::kDelay}}},
      {"a stall of 300 ms, then a burst", 48000, 30, 0, k1024, {{10, 300, Stall::kBurst}}},
      {"40-160 ms every 20 s, +0.8 %", 48000, 300, 8000, k1024, StallEvery20s(300, Stall::kDelay)},
      {"40-160 ms bursts every 20 s", 48000, 300, -100, {480}, StallEvery20s(300, Stall::kBurst)},
      {"odd buffer sizes", 44100, 120, 0, {1, 7, 4096, 333, 1023, 2, 16384}, {}},
      {"keys between buffers", 48000, 300, 0, k1024, {}, 2.9},
      {"keys, drift, stalls, odd buffers",
       44100,
       300,
       8000,
       {441, 17, 2048, 1},
       StallEvery20s(300, Stall::kBurst),
       1.3},
  };
  std::vector<uint64_t> plain;  // the undisturbed stream without keys, the longest yet
  int plain_rate = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t samples = static_cast<int64_t>(std::llround(c.seconds * c.rate_hz));
    StartTune();
    const Live live = PlayLive(c, samples);
    std::vector<uint64_t> want;
    if (!live.key_samples.empty()) {
      want = Reference(c.rate_hz, samples, live.key_samples);
    } else {
      if (plain_rate != c.rate_hz || plain.size() < live.hashes.size()) {
        plain = Reference(c.rate_hz, samples, {});
        plain_rate = c.rate_hz;
      }
      want.assign(plain.begin(), plain.begin() + std::min(plain.size(), live.hashes.size()));
    }
    ASSERT_EQ(live.hashes.size(), want.size());
    const auto diff = std::mismatch(live.hashes.begin(), live.hashes.end(), want.begin());
    EXPECT_EQ(diff.first, live.hashes.end())
        << "the stream differs from the undisturbed one from sample "
        << (diff.first - live.hashes.begin()) * kBlock << " on";
    // Every tick whose sample the stream reached has fired.
    uint64_t due = 0;
    while (TickClock::TickSample(due, c.rate_hz) < samples) ++due;
    EXPECT_EQ(live.ticks, due);
    if (c.key_every_s > 0) {
      EXPECT_GT(live.key_samples.size(), 10u);
    }
  }
}

// The minute with equal clocks against the file --render writes, sample for
// sample up to where the render switches its tone off for its limit.
TEST_F(LiveRoadTest, TheStreamIsWhatRenderWrites) {
  ScratchDir dir;
  Options o;
  o.mode = RunMode::kRender;
  o.source = tune_path_;
  o.output = "tune.wav";
  o.seconds = 60;
  testing::internal::CaptureStderr();
  ASSERT_EQ(RunRender(o), 0);
  testing::internal::GetCapturedStderr();
  platform::AudioData file;
  std::string error;
  ASSERT_TRUE(platform::ReadAudioFile("tune.wav", &file, &error)) << error;
  const int64_t compared = static_cast<int64_t>(file.samples.size()) - kSoundOutSamples;
  ASSERT_GT(compared, 48000 * 59);

  StartTune();
  TickClock clock(48000, &platform::FireTick);
  platform::SetToneOutput(&clock);
  std::vector<int16_t> stream(static_cast<size_t>(compared));
  for (int64_t at = 0; at < compared;) {
    const int64_t n = std::min<int64_t>(1024, compared - at);
    clock.Render(stream.data() + at, static_cast<size_t>(n));
    at += n;
  }
  platform::SetToneOutput(nullptr);
  const auto diff = std::mismatch(stream.begin(), stream.end(), file.samples.begin());
  EXPECT_EQ(diff.first, stream.end()) << "differs at sample " << (diff.first - stream.begin());
}

// Stopped and continued (Ctrl-Z, fg): silence while stopped, no tick fired,
// and the tune goes on where it was, the next tick as far after the
// continue as it was due after the stop.
TEST_F(LiveRoadTest, APauseSilencesAndHoldsTheTicks) {
  TickClock clock(48000, &platform::FireTick);
  platform::SetToneOutput(&clock);
  std::vector<int16_t> buffer(48000);
  clock.Render(buffer.data(), 24000);  // half a second: the first tone sounds
  const uint64_t ticks = clock.ticks();
  const int64_t due = clock.NextTickSample() - clock.position();
  clock.Pause();
  clock.Render(buffer.data(), 48000);
  EXPECT_EQ(clock.ticks(), ticks);
  EXPECT_EQ(std::count(buffer.begin() + platform::SquareSynth::kEdgeSamples, buffer.end(), 0),
            48000 - platform::SquareSynth::kEdgeSamples)
      << "silent while paused";
  const uint16_t hz = platform::SpeakerHz();
  ASSERT_NE(hz, 0);
  clock.Resume(platform::DivisorForHz(hz));
  EXPECT_EQ(clock.NextTickSample() - clock.position(), due);
  clock.Render(buffer.data(), 24000);
  EXPECT_GT(clock.ticks(), ticks);
  EXPECT_GT(std::count_if(buffer.begin(), buffer.begin() + 24000, [](int16_t v) { return v != 0; }),
            1000)
      << "the tone sounds again";
  platform::SetToneOutput(nullptr);
}

// A key's effect comes in at the first sample of the next buffer.
TEST_F(LiveRoadTest, AKeyIsHeardFromTheNextBuffer) {
  TickClock clock(48000, &platform::FireTick);
  platform::SetToneOutput(&clock);
  std::vector<int16_t> buffer(1024);
  for (int i = 0; i < 20; ++i) clock.Render(buffer.data(), buffer.size());
  ASSERT_NE(platform::SpeakerHz(), 0) << "a tone sounds";
  DoCommand('\r');  // stop
  clock.Render(buffer.data(), buffer.size());
  // The switch-off is a band-limited edge from the buffer's first sample.
  const int edge = platform::SquareSynth::kEdgeSamples;
  EXPECT_EQ(std::count(buffer.begin() + edge, buffer.end(), 0), 1024 - edge);
  EXPECT_NE(std::count(buffer.begin(), buffer.begin() + edge, 0), edge);
  platform::SetToneOutput(nullptr);
}

}  // namespace
