// The speaker's sound as samples: a square wave of 1193182 / divisor Hz that
// follows the speaker's changes, shared by the live sound device and the
// file render.
//
// The wave is the PC's square (a symmetric +/-A while sounding, exactly 0
// while silent) made band-limited: each edge is a windowed-sinc step laid at
// its exact sub-sample time, so nothing folds back below half the sample
// rate and a change never clicks. The step is linear-phase, so the harmonics
// keep the square's shape and its peak; to stay causal every edge is
// delayed by kEdgeDelay samples (0.67 ms at 48 kHz): a change at sample n
// leaves the samples before n untouched and is half done at n + kEdgeDelay.
// The phase of the wave runs on across a change of divisor, so a new tone
// continues the old one's half-cycle; a tone starts from silence on its
// rising half-cycle, and starting or stopping is a step of A, half an edge.
//
// Time is the stream's own: a change is placed on a sample, and Render
// produces the next samples in order. Where the ticks fall on that stream is
// the TickClock's (tick_clock.h), which the live device and the file render
// both drive. Not thread-safe: one thread drives it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/sound/step_table.h"

namespace platform {

class SquareSynth {
 public:
  /// The wave's level while sounding: a quarter of full scale, so that the
  /// edges' overshoot (about 18%, the band-limited square's own) peaks near
  /// 30%.
  static constexpr float kAmplitude = 8300.0f;
  /// How many samples an edge takes from its time on; a wave that stopped
  /// this long ago is exactly 0.
  static constexpr int kEdgeSamples = step_table::kEdgeSamples;
  /// The middle of an edge comes this many samples after its time.
  static constexpr int kEdgeDelay = kEdgeSamples / 2;

  explicit SquareSynth(int sample_rate_hz);

  /// The band edge of the edges' filter at a rate: 0.45 of it (3600 Hz at
  /// 8000). A tone above it loses its fundamental (at 8000 Hz octave 6 B,
  /// 3720 Hz, is 17 dB down, H 76 dB): the wave there is near silence.
  static double BandEdgeHz(int rate_hz);

  int sample_rate_hz() const { return rate_hz_; }

  /// The speaker changes at the sample (divisor 0: silence). A sample already rendered counts as
  /// the next one to render; a change earlier than one given before it is
  /// taken at that one's sample, so changes always apply in the order given.
  void ChangeAtSample(int64_t sample, uint32_t divisor);
  /// The speaker changes at the next sample to render, and the changes given
  /// before that are still to come are dropped: for a sound that must stop
  /// now, not once the tones queued ahead of it have played.
  void ChangeNow(uint32_t divisor);

  /// Renders the next frames (mono) into out; returns frames.
  size_t Render(int16_t* out, size_t frames);
  /// Render made the plain way, each sample on its own (no runs, no
  /// vectors): what Render must give, bit for bit, the tests' reference.
  size_t RenderSampleBySample(int16_t* out, size_t frames);
  /// The index of the next sample to render: the samples rendered so far.
  int64_t position() const { return pos_; }
  /// True when nothing sounds and nothing will: no tone, no pending change,
  /// no edge in progress. From here on every sample is 0.
  bool Settled() const;

 private:
  // The samples made at a time: a whole tick's (2637 at 48 kHz) in one.
  static constexpr int kChunk = 4096;

  struct Pending {
    int64_t sample;
    uint32_t divisor;
  };

  void RenderChunk(int16_t* out, int n);
  // The changes and the edges before sample end, laid in order (built for
  // AVX2 as well, as LayEdgesAvx2).
  void LayEdges(int64_t end);
  void LayEdgesAvx2(int64_t end);
  // The chunk's samples from its changes and edges, laid before: runs of
  // the completed level where no step rises, and between two of its
  // changes the rising steps over it, a vector of samples at a time.
  void MakeSamples(int16_t* out, int n);
  void MakeSamplesOneByOne(int16_t* out, int n);
  void Apply(int64_t at, uint32_t divisor);
  // Adds a step of height amp at time n0 - frac (n0 >= pos_).
  void AddStep(int64_t n0, double frac, float amp);
  void AimNextEdge();
  void EmitEdge();

  int rate_hz_;
  bool one_by_one_ = false;  // RenderSampleBySample
  int64_t pos_ = 0;          // the next sample to render; acc_[0] belongs to it
  std::deque<Pending> pending_;
  int64_t last_change_ = INT64_MIN;

  // The tone: phase in half-cycles, p(n) = phase0_ + (n - origin_) / half_,
  // the level +A while floor(p) is even, -A while odd.
  bool sounding_ = false;
  float level_ = 0.0f;
  int64_t origin_ = 0;
  double phase0_ = 0.0;
  double half_ = 0.0;          // half a period, in samples (exact, not rounded)
  int64_t edge_index_ = 0;     // the next integer of p to cross
  int64_t edge_sample_ = 0;    // the first sample at or after that edge
  double edge_frac_ = 0.0;     // edge_sample_ minus the edge's time, in [0, 1)
  int64_t ringing_until_ = 0;  // the first sample no edge reaches

  // The edges in progress, for the samples from pos_ on: acc_ sums the
  // band-limited steps while they rise; out_level_ is the sum of the
  // completed steps, kept exact (whole multiples of kAmplitude). A step
  // laid at sample n0 rises over n0 .. n0 + kEdgeSamples - 1 and adds its
  // full height to out_level_ from n0 + kEdgeSamples on.
  std::array<float, kChunk + kEdgeSamples> acc_{};
  float out_level_ = 0.0f;

  // The steps not yet complete, one entry a sample they start on (their
  // heights summed), oldest first: those that began in the last
  // kEdgeSamples samples and those laid in the chunk being made, so the
  // ring never holds more than kChunk + kEdgeSamples.
  struct Rising {
    int64_t sample;
    float amp;
  };
  static constexpr int kRingSize = 8192;
  static_assert(kRingSize >= kChunk + kEdgeSamples && (kRingSize & (kRingSize - 1)) == 0);
  std::array<Rising, kRingSize> rising_{};
  uint32_t rising_first_ = 0;  // the oldest entry
  uint32_t rising_end_ = 0;    // one past the newest (both count on, taken modulo kRingSize)
};

}  // namespace platform
