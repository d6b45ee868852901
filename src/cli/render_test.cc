#include "cli/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/pc/pc_seams.h"
#include "platform/pc/speaker.h"
#include "platform/pc/text_console.h"
#include "platform/pc/tick.h"
#include "platform/sound/audio_file.h"
#include "platform/sound/synth.h"
#include "player/controls.h"
#include "testing/audio_reader.h"
#include "testing/machine/machine_reset.h"
#include "testing/scratch_dir.h"
#include "toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;
using platform::SquareSynth;

// The file's sample where tick k (from 0) begins: the timer chip's clock
// scaled to the sample rate, rounded down.
int64_t TickSample(int64_t k, int rate_hz) { return k * 65536 * rate_hz / 1193182; }

// A tune of known tones at speed NORMAL (3 ticks a unit): low and high,
// starts from silence and stops into it, tone after tone, the top note.
constexpr char kKnownTune[] =
    "1C 2\r\n"  // ticks 0..5, 65 Hz
    "P 1\r\n"   // ticks 6..8, silence
    "3A 1\r\n"  // ticks 9..11, 439 Hz
    "5A 2\r\n"  // ticks 12..17, 1756 Hz
    "6H 1\r\n"  // ticks 18..20, 3942 Hz
    "2C 2\r\n"  // ticks 21..26, 131 Hz
    "ENDPLW\r\n";

// One stretch of the known tune: from tick first, for ticks, at hz (0: silence).
struct Stretch {
  int first, ticks, hz;
};
constexpr Stretch kKnownStretches[] = {
    {0, 6, 65}, {6, 3, 0}, {9, 3, 439}, {12, 6, 1756}, {18, 3, 3942}, {21, 6, 131},
};
constexpr int kKnownEndTick = 27;  // the tick of ENDPLW: playing turns off

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::ResetMachine(); }
  void TearDown() override { platform::ResetTicks(); }

  // Renders; standard error lands in err_.
  int Render(const std::string& source, const std::string& out, long rate_hz = 48000,
             double seconds = 600, long begin = -1, long end = -1) {
    Options o;
    o.mode = RunMode::kRender;
    o.source = source;
    o.output = out;
    o.rate_hz = rate_hz;
    o.seconds = seconds;
    o.begin = begin < 0 ? std::string() : std::to_string(begin);
    o.end = end < 0 ? std::string() : std::to_string(end);
    testing::internal::CaptureStderr();
    const int code = RunRender(o);
    err_ = testing::internal::GetCapturedStderr();
    return code;
  }

  static platform::AudioData Read(const std::string& path) {
    platform::AudioData data;
    std::string error;
    EXPECT_TRUE(platform::ReadAudioFile(path, &data, &error)) << path << ": " << error;
    return data;
  }

  // The folder's files: a render writes no .plw either.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) {
      names.insert(e.path().filename().string());
    }
    return names;
  }

  ScratchDir dir_;
  std::string err_;
};

// What the synthesiser plays when each stretch starts exactly on its tick's
// sample: the reference for a render of the known tune. A tick that begins a
// phase switches the speaker off and a note on again, both at its time.
std::vector<int16_t> KnownTuneAsSynthesised(int rate_hz) {
  SquareSynth synth(rate_hz);
  for (const Stretch& s : kKnownStretches) {
    synth.ChangeAtSample(TickSample(s.first, rate_hz), 0);
    if (s.hz != 0) {
      synth.ChangeAtSample(TickSample(s.first, rate_hz), platform::DivisorForHz(s.hz));
    }
  }
  synth.ChangeAtSample(TickSample(kKnownEndTick, rate_hz), 0);
  std::vector<int16_t> samples(
      static_cast<size_t>(TickSample(kKnownEndTick, rate_hz) + kSoundOutSamples));
  synth.Render(samples.data(), samples.size());
  return samples;
}

// The frequency of the wave in [from, to): its zero crossings, placed
// between samples by linear interpolation.
double MeasuredHz(const std::vector<int16_t>& x, int64_t from, int64_t to, int rate_hz) {
  double first = -1, last = -1;
  int crossings = 0;
  for (int64_t n = from + 1; n < to; ++n) {
    const double a = x[static_cast<size_t>(n - 1)], b = x[static_cast<size_t>(n)];
    if ((a < 0) == (b < 0)) continue;
    const double t = static_cast<double>(n - 1) + a / (a - b);
    if (first < 0) first = t;
    last = t;
    ++crossings;
  }
  if (crossings < 3) return 0;
  return (crossings - 1) / 2.0 / (last - first) * rate_hz;
}

// The largest step from one sample to the next in [from, to).
int MaxStep(const std::vector<int16_t>& x, int64_t from, int64_t to) {
  int step = 0;
  for (int64_t n = std::max<int64_t>(from, 1); n < to; ++n) {
    step = std::max(step, std::abs(x[static_cast<size_t>(n)] - x[static_cast<size_t>(n - 1)]));
  }
  return step;
}

TEST_F(RenderTest, KnownTonesHaveTheirPitchLengthAndSilence) {
  ScratchDir::Put("known.mus", kKnownTune);
  ASSERT_EQ(Render("known", "known.wav"), 0) << err_;
  EXPECT_NE(err_.find("rendered 1.5 s to known.wav: the tune ended\n"), std::string::npos) << err_;
  const platform::AudioData data = Read("known.wav");
  const std::vector<int16_t>& x = data.samples;
  EXPECT_EQ(data.sample_rate_hz, 48000);
  EXPECT_EQ(data.channels, 1);
  EXPECT_TRUE(data.pcm16);
  constexpr int kRate = 48000;
  const int64_t end = TickSample(kKnownEndTick, kRate);
  ASSERT_EQ(static_cast<int64_t>(x.size()), end + kSoundOutSamples);

  constexpr int kEdge = SquareSynth::kEdgeSamples;
  constexpr int kHalfStep = static_cast<int>(SquareSynth::kAmplitude / 2);
  for (const Stretch& s : kKnownStretches) {
    SCOPED_TRACE(testing::Message()
                 << "the stretch from tick " << s.first << ", " << s.hz << " Hz");
    const int64_t from = TickSample(s.first, kRate);
    const int64_t to = TickSample(s.first + s.ticks, kRate);
    if (s.hz == 0) {
      // Silent once the stop's edge has passed, up to the next tone's sample.
      for (int64_t n = from + kEdge; n < to; ++n) {
        ASSERT_EQ(x[static_cast<size_t>(n)], 0) << "sample " << n;
      }
      continue;
    }
    const double divisor = platform::DivisorForHz(static_cast<uint16_t>(s.hz));
    const double want_hz = 1193182.0 / divisor;
    EXPECT_NEAR(MeasuredHz(x, from + kEdge, to, kRate), want_hz, want_hz * 0.005);
  }
  // The tail: exactly 0 once the end's switch-off has sounded out.
  for (int64_t n = end + kEdge; n < static_cast<int64_t>(x.size()); ++n) {
    ASSERT_EQ(x[static_cast<size_t>(n)], 0) << "sample " << n;
  }

  // To the sample: a start from silence leaves the samples before its tick
  // untouched and is half way up kEdgeDelay samples after it; a stop is half
  // way down there (the low tones' own edges are far off at these ticks).
  struct Edge {
    int tick;
    bool start;
  } edges[] = {{0, true}, {6, false}, {9, true}};
  for (const Edge& e : edges) {
    SCOPED_TRACE(testing::Message() << "the edge at tick " << e.tick);
    const int64_t at = TickSample(e.tick, kRate);
    if (e.start && at > 0) {
      EXPECT_EQ(x[static_cast<size_t>(at - 1)], 0);
    }
    EXPECT_NEAR(std::abs(x[static_cast<size_t>(at + SquareSynth::kEdgeDelay)]), kHalfStep, 1);
    const int before = std::abs(x[static_cast<size_t>(at + SquareSynth::kEdgeDelay - 1)]);
    const int after = std::abs(x[static_cast<size_t>(at + SquareSynth::kEdgeDelay + 1)]);
    EXPECT_TRUE(e.start ? before < kHalfStep && after > kHalfStep
                        : before > kHalfStep && after < kHalfStep)
        << before << " " << after;
  }

  // No click at a tone change: around it no step from sample to sample is
  // larger than the two tones' own edges make. (A start and a stop are
  // pinned by their half-way points above.)
  for (size_t i = 1; i < std::size(kKnownStretches); ++i) {
    const Stretch& was = kKnownStretches[i - 1];
    const Stretch& now = kKnownStretches[i];
    if (was.hz == 0 || now.hz == 0) continue;
    const int64_t at = TickSample(now.first, kRate);
    const int own = std::max(MaxStep(x, TickSample(was.first, kRate) + kEdge, at),
                             MaxStep(x, at + kEdge, TickSample(now.first + now.ticks, kRate)));
    EXPECT_LE(MaxStep(x, at - kEdge, at + 2 * kEdge), own) << "the change at sample " << at;
  }
}

// The file at each rate is what the synthesiser plays for the tune's changes
// on their ticks' samples, bit for bit: every change lands on its sample.
TEST_F(RenderTest, EachRatePlacesEveryChangeOnItsTicksSample) {
  ScratchDir::Put("known.mus", kKnownTune);
  for (int rate : {48000, 8000, 22050, 44100, 96000, 192000}) {
    SCOPED_TRACE(testing::Message() << rate << " Hz");
    ASSERT_EQ(Render("known", "known.wav", rate), 0) << err_;
    const platform::AudioData data = Read("known.wav");
    EXPECT_EQ(data.sample_rate_hz, rate);
    const std::vector<int16_t> want = KnownTuneAsSynthesised(rate);
    ASSERT_EQ(data.samples.size(), want.size());
    const auto diff = std::mismatch(want.begin(), want.end(), data.samples.begin());
    EXPECT_TRUE(diff.first == want.end())
        << "first difference at sample " << diff.first - want.begin();
    const double want_hz = 1193182.0 / platform::DivisorForHz(439);
    EXPECT_NEAR(MeasuredHz(data.samples, TickSample(9, rate) + SquareSynth::kEdgeSamples,
                           TickSample(12, rate), rate),
                want_hz, want_hz * 0.005);
  }
}

// The same tune and options give the same bytes, in every format, whatever
// the process fired before (the second render's ticks are not the first's).
TEST_F(RenderTest, TheSameTuneGivesTheSameBytes) {
  ScratchDir::Put("known.mus", kKnownTune);
  for (const char* ext : {".wav", ".flac", ".ogg"}) {
    SCOPED_TRACE(ext);
    ASSERT_EQ(Render("known", std::string("a") + ext), 0) << err_;
    ASSERT_EQ(Render("known", std::string("b") + ext), 0) << err_;
    const std::string a = ScratchDir::Get(std::string("a") + ext);
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == ScratchDir::Get(std::string("b") + ext));
  }
  // FLAC is lossless: the same samples as the WAV file.
  EXPECT_EQ(Read("a.flac").samples, Read("a.wav").samples);
  EXPECT_EQ(Read("a.ogg").samples.size(), Read("a.wav").samples.size());
}

// A tune that plays for ever stops at the limit: the file is exactly that
// long and ends in silence, its tone switched off kSoundOutSamples before.
// A tune that ends after the limit is stopped the same way.
TEST_F(RenderTest, TheLimitStopsATuneThatPlaysOn) {
  ScratchDir::Put("loop.mus", ":TOP\r\n4A 1\r\nJMP :TOP\r\n");
  ScratchDir::Put("long.mus", "4A 100\r\nENDPLW\r\n");
  struct Case {
    const char* source;
    long rate;
    double seconds;
    int64_t frames;
    const char* says;
  } cases[] = {
      {"loop", 48000, 2, 96000,
       "rendered 2.0 s to out.wav: stopped after 2 s (the tune plays on)\n"},
      {"loop", 44100, 1.5, 66150,
       "rendered 1.5 s to out.wav: stopped after 1.5 s (the tune plays on)\n"},
      {"long", 8000, 3, 24000,
       "rendered 3.0 s to out.wav: stopped after 3 s (the tune plays on)\n"},
      // Tick 36 (sample 94911) falls in the last kSoundOutSamples: it is not
      // played, its change would sound past the end.
      {"loop", 48000, 94941.0 / 48000, 94941,
       "rendered 2.0 s to out.wav: stopped after 1.97794 s (the tune plays on)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " " << c.seconds << " s");
    ASSERT_EQ(Render(c.source, "out.wav", c.rate, c.seconds), 0) << err_;
    EXPECT_NE(err_.find(c.says), std::string::npos) << err_;
    const platform::AudioData data = Read("out.wav");
    ASSERT_EQ(static_cast<int64_t>(data.samples.size()), c.frames);
    const int64_t off = c.frames - kSoundOutSamples;
    // Sounding up to the switch-off, silent from its edge on.
    EXPECT_GT(MaxStep(data.samples, off - SquareSynth::kEdgeSamples, off), 1000);
    for (int64_t n = off + SquareSynth::kEdgeSamples; n < c.frames; ++n) {
      ASSERT_EQ(data.samples[static_cast<size_t>(n)], 0) << "sample " << n;
    }
  }
}

// The play range is set before playing: phases 2..3 of the known tune play
// for ever, from phase 1 on (as Enter after B and E).
TEST_F(RenderTest, ThePlayRangeIsSetBeforePlaying) {
  ScratchDir::Put("known.mus", kKnownTune);
  ASSERT_EQ(Render("known", "range.wav", 48000, 2, 2, 3), 0) << err_;
  EXPECT_NE(err_.find("the tune plays on"), std::string::npos) << err_;
  const platform::AudioData data = Read("range.wav");
  ASSERT_EQ(data.samples.size(), 96000u);
  // After phase 1 (6 ticks), P 1 and 3A 1 take turns, 3 ticks each.
  const double want_hz = 1193182.0 / platform::DivisorForHz(439);
  for (int tick : {9, 15, 21}) {
    EXPECT_NEAR(MeasuredHz(data.samples, TickSample(tick, 48000) + SquareSynth::kEdgeSamples,
                           TickSample(tick + 3, 48000), 48000),
                want_hz, want_hz * 0.005)
        << "tick " << tick;
  }

  EXPECT_EQ(Render("known", "bad.wav", 48000, 2, 3, 3), 2);
  EXPECT_NE(err_.find("play range"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists("bad.wav"));
  EXPECT_FALSE(PlimaLinked());
}

// A file that cannot be written, or a compile that fails, ends with exit
// code 1 and the reason; nothing partial is left and an old file stays.
TEST_F(RenderTest, FailuresLeaveNothingPartial) {
  ScratchDir::Put("known.mus", kKnownTune);
  ScratchDir::Put("song.wav", "4A 1\r\nENDPLW\r\n");  // music in a file named like a sound file
  ScratchDir::Put("bad.mus", "4A 1\r\nJMP :NOWHERE\r\n");
  ScratchDir::Put("old.wav", "old bytes");
  fs::create_directory("folder.wav");
  struct Case {
    const char* source;
    const char* out;
    const char* says;
  } cases[] = {
      // Checked before the compile: a bad source is not even opened.
      {"missing", "nope/tune.wav", "dezazur: cannot write nope/tune.wav: no such folder nope\n"},
      {"missing", "old.mp3",
       "dezazur: cannot write old.mp3: the extension names no format (.wav, .flac, .ogg, .mid, "
       ".rtttl, .bas, .beep, .grub, .abc, .lmp, .pcs or .wad)\n"},
      {"missing", "folder.wav", "dezazur: cannot write folder.wav: it is a folder\n"},
      {"song.wav", "song.wav", "dezazur: cannot write song.wav: it is the source\n"},
      {"bad", "old.wav", "! ERROR: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " to " << c.out);
    const std::set<std::string> before = Listing();
    EXPECT_EQ(Render(c.source, c.out), 1);
    EXPECT_NE(err_.find(c.says), std::string::npos) << err_;
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(ScratchDir::Get("old.wav"), "old bytes");
    EXPECT_EQ(ScratchDir::Get("song.wav"), "4A 1\r\nENDPLW\r\n");
    EXPECT_FALSE(PlimaLinked());
  }
}

// A text format holds the whole performance: one that passes the bound of
// tones is refused at that tick (long before the limit of seconds), and the
// old file stays.
TEST_F(RenderTest, ATextPerformanceIsBounded) {
  ScratchDir::Put("fast.mus", ":A\r\n4C 1\r\n4D 1\r\nJMP :A\r\n");
  ScratchDir::Put("old.rtttl", "old bytes");
  for (const char* out : {"old.rtttl", "new.bas"}) {
    SCOPED_TRACE(out);
    EXPECT_EQ(Render("fast", out, 48000, 1e6), 1);
    EXPECT_NE(err_.find("the performance passes 100000 tones at 16478 s"), std::string::npos)
        << err_;
    EXPECT_FALSE(PlimaLinked());
  }
  EXPECT_EQ(ScratchDir::Get("old.rtttl"), "old bytes");
  EXPECT_FALSE(fs::exists("new.bas"));
  EXPECT_EQ(Render("fast", "short.rtttl", 48000, 600), 0) << err_;
}

}  // namespace
