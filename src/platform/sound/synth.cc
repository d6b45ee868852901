#include "platform/sound/synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/pc/tick.h"

namespace platform {
namespace {

using step_table::kCutoff;
using step_table::kOversample;
using step_table::StepTable;

constexpr StepTable kSteps = {{
#include "step_table.inc"
}};

// The largest double below x, for x >= 1 (nextafter(x, 0)): the index of
// an edge is at least 1. The compilers' own bit cast: the C++ library of
// the web build lacks std::bit_cast.
double JustBelow(double x) {
  return __builtin_bit_cast(double, __builtin_bit_cast(uint64_t, x) - 1);
}

// acc += a * lo + b * hi over one step's samples; the three never overlap.
void MixStep(float* __restrict acc, const float* __restrict lo, const float* __restrict hi, float a,
             float b) {
  for (int k = 0; k < SquareSynth::kEdgeSamples; ++k) acc[k] += a * lo[k] + b * hi[k];
}

int16_t ToSample(float v) {
  const float r = v + (v >= 0 ? 0.5f : -0.5f);
  if (r >= 32767.0f) return 32767;
  if (r <= -32768.0f) return -32768;
  return static_cast<int16_t>(r);
}

}  // namespace

SquareSynth::SquareSynth(int sample_rate_hz) : rate_hz_(sample_rate_hz) {}

double SquareSynth::BandEdgeHz(int rate_hz) { return kCutoff * rate_hz; }

void SquareSynth::ChangeAtSample(int64_t sample, uint32_t divisor) {
  sample = std::max(sample, last_change_);
  last_change_ = sample;
  // Two changes at one sample are one: the tick switches the speaker off
  // and on again when a note follows a note, and the wave's phase must run
  // on across that change of tone.
  if (!pending_.empty() && pending_.back().sample == sample) {
    pending_.back().divisor = divisor;
    return;
  }
  pending_.push_back({sample, divisor});
}

void SquareSynth::ChangeNow(uint32_t divisor) {
  pending_.clear();
  last_change_ = pos_;
  pending_.push_back({pos_, divisor});
}

bool SquareSynth::Settled() const {
  return !sounding_ && pending_.empty() && pos_ >= ringing_until_;
}

size_t SquareSynth::Render(int16_t* out, size_t frames) {
  size_t done = 0;
  while (done < frames) {
    const int n = static_cast<int>(std::min<size_t>(frames - done, kChunk));
    RenderChunk(out + done, n);
    done += n;
  }
  return frames;
}

void SquareSynth::RenderChunk(int16_t* out, int n) {
  int i = 0;
  while (i < n) {
    const int64_t s = pos_ + i;
    // The old tone's edges up to this sample come before a change on it.
    for (;;) {
      if (sounding_ && edge_sample_ <= s) {
        EmitEdge();
      } else if (!pending_.empty() && pending_.front().sample <= s) {
        Apply(s, pending_.front().divisor);
        pending_.pop_front();
      } else {
        break;
      }
    }
    int64_t stop = pos_ + n;
    if (!pending_.empty()) stop = std::min(stop, pending_.front().sample);
    if (sounding_) stop = std::min(stop, edge_sample_);
    const int end = static_cast<int>(stop - pos_);
    float level = out_level_;
    for (int k = i; k < end; ++k) {
      level += delta_[k];
      out[k] = ToSample(level + acc_[k]);
    }
    out_level_ = level;
    i = end;
  }
  // Slide the edges in progress to the next chunk.
  constexpr int kKeep = kEdgeSamples + 1;
  std::memmove(acc_.data(), acc_.data() + n, kKeep * sizeof(float));
  std::memmove(delta_.data(), delta_.data() + n, kKeep * sizeof(float));
  std::fill(acc_.begin() + kKeep, acc_.begin() + kKeep + n, 0.0f);
  std::fill(delta_.begin() + kKeep, delta_.begin() + kKeep + n, 0.0f);
  pos_ += n;
}

void SquareSynth::Apply(int64_t at, uint32_t divisor) {
  // A tone at or above half the sample rate has nothing left once
  // band-limited: it sounds as silence.
  const bool audible = divisor != 0 && static_cast<int64_t>(divisor) * rate_hz_ > 2 * kPitHz;
  if (!audible) {
    if (sounding_) {
      AddStep(at, 0.0, -level_);
      level_ = 0.0f;
      sounding_ = false;
    }
    return;
  }
  const double half = static_cast<double>(rate_hz_) * divisor / (2.0 * kPitHz);
  if (!sounding_) {
    sounding_ = true;
    origin_ = at;
    phase0_ = 0.0;
    half_ = half;
    edge_index_ = 1;
    AddStep(at, 0.0, kAmplitude);
    level_ = kAmplitude;
    AimNextEdge();
    return;
  }
  // The phase runs on: the old tone's phase here, kept inside the half-cycle
  // the level stands for (rounding must not skip or repeat an edge), taken
  // modulo a whole cycle.
  const double lo = static_cast<double>(edge_index_ - 1);
  const double hi = JustBelow(static_cast<double>(edge_index_));
  const double p = std::clamp(phase0_ + static_cast<double>(at - origin_) / half_, lo, hi);
  const int64_t whole_cycles = (edge_index_ - 1) & ~int64_t{1};
  phase0_ = p - static_cast<double>(whole_cycles);
  edge_index_ -= whole_cycles;
  origin_ = at;
  half_ = half;
  AimNextEdge();
}

void SquareSynth::AimNextEdge() {
  const double rel = (static_cast<double>(edge_index_) - phase0_) * half_;
  const double whole = std::ceil(rel);
  edge_sample_ = origin_ + static_cast<int64_t>(whole);
  edge_frac_ = whole - rel;
}

void SquareSynth::EmitEdge() {
  const float next = (edge_index_ & 1) ? -kAmplitude : kAmplitude;
  AddStep(edge_sample_, edge_frac_, next - level_);
  level_ = next;
  ++edge_index_;
  AimNextEdge();
}

void SquareSynth::AddStep(int64_t n0, double frac, float amp) {
  const double x = frac * kOversample;
  const int j = std::min(static_cast<int>(x), kOversample - 1);
  const float f = static_cast<float>(x - j);
  const float a = amp * (1.0f - f);
  const float b = amp * f;
  const int64_t at = n0 - pos_;
  MixStep(acc_.data() + at, kSteps.row[j], kSteps.row[j + 1], a, b);
  delta_[at + kEdgeSamples] += amp;
  ringing_until_ = std::max(ringing_until_, n0 + kEdgeSamples + 1);
}

}  // namespace platform
