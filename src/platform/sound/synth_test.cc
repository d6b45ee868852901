#include "platform/sound/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

#include "platform/pc/tick.h"

namespace platform {
namespace {

constexpr int kRate = 48000;
constexpr int kDelay = SquareSynth::kEdgeDelay;
constexpr float kA = SquareSynth::kAmplitude;

struct At {
  int64_t sample;
  uint32_t divisor;
};

std::vector<int16_t> RenderAt(const std::vector<At>& changes, size_t frames, int rate = kRate) {
  SquareSynth synth(rate);
  for (const At& c : changes) synth.ChangeAtSample(c.sample, c.divisor);
  std::vector<int16_t> out(frames);
  synth.Render(out.data(), out.size());
  return out;
}

// Where the wave crosses zero, by linear interpolation between samples.
std::vector<double> Crossings(const std::vector<int16_t>& v, size_t from, size_t to) {
  std::vector<double> t;
  for (size_t i = std::max<size_t>(from, 1); i < to; ++i) {
    const int a = v[i - 1];
    const int b = v[i];
    if ((a < 0 && b >= 0) || (a >= 0 && b < 0)) t.push_back(i - 1 + double(a) / (a - b));
  }
  return t;
}

double MeasuredHz(const std::vector<int16_t>& v, size_t from, size_t to, int rate) {
  const std::vector<double> t = Crossings(v, from, to);
  if (t.size() < 3) return 0;
  return rate * (t.size() - 1) / (2 * (t.back() - t.front()));
}

int MaxStep(const std::vector<int16_t>& v, size_t from, size_t to) {
  int m = 0;
  for (size_t i = std::max<size_t>(from, 1); i < std::min(to, v.size()); ++i) {
    m = std::max(m, std::abs(v[i] - v[i - 1]));
  }
  return m;
}

// The largest sample-to-sample step of a steady tone: its own edges.
int OwnEdge(uint32_t divisor) { return MaxStep(RenderAt({{0, divisor}}, kRate), 200, kRate); }

// The level of one frequency, Hann-windowed.
double LevelAt(const std::vector<int16_t>& v, size_t from, size_t n, double hz, int rate) {
  double re = 0, im = 0;
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
    const double ph = 2 * std::numbers::pi * hz * i / rate;
    re += w * v[from + i] * std::cos(ph);
    im += w * v[from + i] * std::sin(ph);
  }
  return std::hypot(re, im);
}

TEST(SquareSynthTest, SoundsTheTimerChipFrequency) {
  struct Case {
    int rate;
    uint32_t divisor;
  };
  const Case cases[] = {
      {48000, 18242}, {48000, 4561}, {48000, 2711}, {48000, 1140}, {48000, 300},
      {48000, 150},   {48000, 60},   {44100, 2711}, {44100, 300},  {22050, 1140},
  };
  for (const Case& c : cases) {
    const std::vector<int16_t> v = RenderAt({{0, c.divisor}}, 2 * c.rate, c.rate);
    const double want = double(kPitHz) / c.divisor;
    EXPECT_NEAR(MeasuredHz(v, 200, v.size(), c.rate), want, want * 0.005)
        << "divisor " << c.divisor << " at " << c.rate << " Hz";
  }
}

TEST(SquareSynthTest, IsSymmetricModerateAndFreeOfDc) {
  const std::vector<int16_t> v = RenderAt({{0, 2711}}, 10 * kRate);
  const auto [lo, hi] = std::minmax_element(v.begin() + 200, v.end());
  EXPECT_GT(*hi, 0.25 * 32767);
  EXPECT_LT(*hi, 0.35 * 32767);
  EXPECT_LE(std::abs(*hi + *lo), 2);
  double sum = 0;
  for (size_t i = 200; i < v.size(); ++i) sum += v[i];
  EXPECT_LT(std::abs(sum / (v.size() - 200)), 0.001 * kA);
}

TEST(SquareSynthTest, FoldsNothingBackBelowHalfTheSampleRate) {
  // Divisor 300 is 3977 Hz: a naive square's 11th and 13th harmonics would
  // fold back to 4250 Hz and 3704 Hz, at -21 dB and -22 dB.
  const std::vector<int16_t> v = RenderAt({{0, 300}}, 2 * kRate);
  const double f0 = double(kPitHz) / 300;
  const double fundamental = LevelAt(v, 1000, kRate, f0, kRate);
  for (double alias : {48000 - 11 * f0, 13 * f0 - 48000, 48000 - 7 * f0}) {
    EXPECT_LT(20 * std::log10(LevelAt(v, 1000, kRate, alias, kRate) / fundamental), -80)
        << alias << " Hz";
  }
  EXPECT_GT(LevelAt(v, 1000, kRate, 3 * f0, kRate), fundamental / 4);  // harmonics stay
}

TEST(SquareSynthTest, SilenceIsExactlyZero) {
  SquareSynth synth(kRate);
  synth.ChangeAtSample(0, 2711);
  synth.ChangeAtSample(1000, 0);
  synth.ChangeAtSample(3000, 30);  // 39773 Hz: above half the rate, nothing is left of it
  std::vector<int16_t> v(6000);
  synth.Render(v.data(), 1000 + SquareSynth::kEdgeSamples);
  EXPECT_FALSE(synth.Settled());
  const size_t done = 1000 + SquareSynth::kEdgeSamples;
  synth.Render(v.data() + done, v.size() - done);
  EXPECT_TRUE(synth.Settled());
  for (size_t i = 1000 + SquareSynth::kEdgeSamples; i < v.size(); ++i) {
    ASSERT_EQ(v[i], 0) << "sample " << i;
  }
}

TEST(SquareSynthTest, ThePhaseRunsOnAcrossAChangeOfTone) {
  struct Case {
    uint32_t from;
    uint32_t to;
    int64_t change_at;
  };
  const Case cases[] = {
      {2711, 1355, 10007}, {1355, 2711, 10007}, {4561, 300, 5011},
      {300, 4561, 5000},   {1140, 1141, 7777},  {2711, 2000, 1000 + 92},
  };
  for (const Case& c : cases) {
    constexpr int64_t kStart = 1000;
    const std::vector<int16_t> v = RenderAt({{kStart, c.from}, {c.change_at, c.to}}, 30000);
    const double h1 = double(kRate) * c.from / (2.0 * kPitHz);
    const double h2 = double(kRate) * c.to / (2.0 * kPitHz);
    const double p = (c.change_at - kStart) / h1;  // half-cycles done at the change
    // The edges of one continuous wave, each crossing zero kEdgeDelay after
    // its time.
    std::vector<double> want;
    for (int m = 1; m <= p; ++m) want.push_back(kStart + m * h1 + kDelay);
    for (double e = c.change_at + (std::floor(p) + 1 - p) * h2; e < 29000; e += h2) {
      want.push_back(e + kDelay);
    }
    const std::vector<double> got = Crossings(v, kStart + kDelay + 1, 29000 + kDelay);
    const std::string row = std::to_string(c.from) + " -> " + std::to_string(c.to);
    ASSERT_EQ(got.size(), want.size()) << row;
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_NEAR(got[i], want[i], 0.1) << row << " edge " << i;
    }
  }
}

// A note after a note: the tick switches the speaker off, then on at the new
// tone, both at the tick's sample. That is one change of tone, with the
// phase running on, not a stop and a fresh start.
TEST(SquareSynthTest, OffAndOnAtOneSampleAreOneChangeOfTone) {
  const std::vector<int16_t> direct = RenderAt({{1000, 2711}, {10007, 1355}}, 30000);
  const std::vector<int16_t> off_on = RenderAt({{1000, 2711}, {10007, 0}, {10007, 1355}}, 30000);
  EXPECT_EQ(direct, off_on);
}

TEST(SquareSynthTest, AChangeStepsNoFurtherThanTheWavesOwnEdges) {
  struct Case {
    uint32_t from;
    uint32_t to;
  };
  const Case cases[] = {{2711, 1355}, {1355, 2711}, {300, 4561}, {4561, 300}, {1140, 150}};
  for (const Case& c : cases) {
    const int own = std::max(OwnEdge(c.from), OwnEdge(c.to));
    for (int64_t at = 5000; at < 5100; at += 7) {  // many phases at the change
      const std::vector<int16_t> v = RenderAt({{200, c.from}, {at, c.to}}, 8000);
      ASSERT_LE(MaxStep(v, at - 64, at + 200), own * 1.02)
          << c.from << " -> " << c.to << " at " << at;
    }
  }
  // Starting from silence and stopping are half an edge (4561: 92 samples a
  // half-cycle, so the start and the stop below stand apart from its edges).
  const int own = OwnEdge(4561);
  const std::vector<int16_t> v = RenderAt({{1000, 4561}, {1000 + 92 + 80, 0}}, 2000);
  EXPECT_LE(MaxStep(v, 990, 1000 + 80), own * 0.55) << "start";
  EXPECT_LE(MaxStep(v, 1000 + 92 + 70, 2000), own * 0.55) << "stop";
}

TEST(SquareSynthTest, IsDeterministicWhateverTheBlockSizes) {
  const std::vector<At> changes = {{100, 2711}, {4000, 300},  {4100, 0},
                                   {9000, 150}, {9001, 1140}, {20000, 0}};
  const std::vector<int16_t> whole = RenderAt(changes, 25000);
  SquareSynth synth(kRate);
  for (const At& c : changes) synth.ChangeAtSample(c.sample, c.divisor);
  std::vector<int16_t> pieces(whole.size());
  const size_t sizes[] = {1, 7, 333, 1024, 1500, 64, 2};
  for (size_t done = 0, k = 0; done < pieces.size(); ++k) {
    const size_t n = std::min(sizes[k % 7], pieces.size() - done);
    synth.Render(pieces.data() + done, n);
    done += n;
  }
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(RenderAt(changes, 25000), whole);
}

TEST(SquareSynthTest, LateChangesApplyInOrderAtTheNextSample) {
  SquareSynth synth(kRate);
  std::vector<int16_t> v(3000);
  synth.Render(v.data(), 200);
  synth.ChangeAtSample(100, 2711);  // already past: from sample 200
  synth.ChangeAtSample(1000, 1140);
  synth.ChangeAtSample(900, 300);  // before the one given first: at 1000, after it
  synth.Render(v.data() + 200, v.size() - 200);
  EXPECT_EQ(v, RenderAt({{200, 2711}, {1000, 1140}, {1000, 300}}, v.size()));
}

TEST(SquareSynthTest, ChangeNowDropsTheChangesStillToCome) {
  struct Case {
    uint32_t now;  // the change made at sample 400, over a tone queued for 2000
    std::vector<At> as_if;
  };
  const Case cases[] = {
      {0, {{0, 2711}, {400, 0}}},
      {1140, {{0, 2711}, {400, 1140}}},
  };
  for (const Case& c : cases) {
    SquareSynth synth(kRate);
    synth.ChangeAtSample(0, 2711);
    synth.ChangeAtSample(2000, 300);
    std::vector<int16_t> v(6000);
    synth.Render(v.data(), 400);
    synth.ChangeNow(c.now);
    synth.Render(v.data() + 400, v.size() - 400);
    EXPECT_EQ(v, RenderAt(c.as_if, v.size())) << "divisor " << c.now;
  }
}

// The samples are made in runs and vectors; they must be those of the plain
// sample-by-sample way, bit for bit, for any pattern of changes: random
// tones from the lowest to those of barely two samples a half-cycle (many
// edges rising at once), rests, notes that follow notes at one sample,
// changes given late, ChangeNow, at every rate, in blocks of random sizes.
TEST(SquareSynthTest, MakesTheSamplesOfThePlainWayBitForBit) {
  std::mt19937 random(20270103);
  auto pick = [&random](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  const int rates[] = {8000, 22050, 44100, 48000, 96000, 192000};
  for (int pattern = 0; pattern < 120; ++pattern) {
    const int rate = rates[pattern % 6];
    SquareSynth fast(rate);
    SquareSynth plain(rate);
    std::vector<int16_t> got, want;
    for (int64_t at = 0; at < 40000;) {
      // One change (or an off and on at one sample), then a block.
      uint32_t divisor = 0;
      switch (pick(0, 5)) {
        case 0:
          break;  // a rest
        case 1:
          divisor = static_cast<uint32_t>(pick(8, 40));
          break;  // near or above the band
        case 2:
          divisor = static_cast<uint32_t>(pick(40, 400));
          break;
        default:
          divisor = static_cast<uint32_t>(pick(400, 30000));
          break;
      }
      const int64_t when = at + pick(-30, 300);  // at times already rendered
      if (pick(0, 9) == 0) {
        fast.ChangeNow(divisor);
        plain.ChangeNow(divisor);
      } else {
        if (pick(0, 3) == 0) {
          fast.ChangeAtSample(when, 0);
          plain.ChangeAtSample(when, 0);
        }
        fast.ChangeAtSample(when, divisor);
        plain.ChangeAtSample(when, divisor);
      }
      const size_t n = static_cast<size_t>(pick(0, 3) == 0 ? pick(1, 20) : pick(20, 3000));
      got.resize(got.size() + n);
      want.resize(want.size() + n);
      fast.Render(got.data() + at, n);
      plain.RenderSampleBySample(want.data() + at, n);
      at += static_cast<int64_t>(n);
    }
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i], want[i]) << "pattern " << pattern << " at " << rate << " Hz, sample " << i;
    }
  }
}

}  // namespace
}  // namespace platform
