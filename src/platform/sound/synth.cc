#include "platform/sound/synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The hot loops are built twice, for any x86-64 and for AVX2, and the
// machine's own is chosen at the program's start (by a flag, not by an
// ifunc, whose resolver runs before a sanitizer's run time is ready). AVX2
// without FMA rounds every product and every sum as SSE2 does (a product
// and a sum fused would round once): the samples are the same bytes on
// every machine, so the AVX2 side must never be built with FMA.
#define DZ_AVX2 1
#endif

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
[[gnu::always_inline]] inline void MixStep(float* __restrict acc, const float* __restrict lo,
                                           const float* __restrict hi, float a, float b) {
  for (int k = 0; k < SquareSynth::kEdgeSamples; ++k) acc[k] += a * lo[k] + b * hi[k];
}

// Rounded half away from zero and clamped to 16 bits.
int16_t ToSample(float v) {
  const float r = v + (v >= 0 ? 0.5f : -0.5f);
  if (r >= 32767.0f) return 32767;
  if (r <= -32768.0f) return -32768;
  return static_cast<int16_t>(r);
}

// count samples of one value.
void FillSamples(int16_t* out, int count, int16_t v) {
  int k = 0;
#if defined(__SSE2__)
  const __m128i x = _mm_set1_epi16(v);
  for (; k + 8 <= count; k += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), x);
#endif
  for (; k < count; ++k) out[k] = v;
}

// The samples from..to while steps rise over a constant completed level:
// each the level and the rising steps' sum, one float addition, rounded as
// ToSample rounds (the half takes the sign of the sum: only -0 differs, and
// it rounds to 0 either way; the clamp in float, then the truncation; the
// pack's saturation never acts). Whole blocks of samples are made while
// they fit before room: up to a block past to may be written too, which the
// samples after to overwrite.
#if defined(DZ_AVX2)
__attribute__((target("avx2"), always_inline)) inline __m256i Round8(const float* acc,
                                                                     __m256 level) {
  const __m256 v = _mm256_add_ps(level, _mm256_loadu_ps(acc));
  const __m256 r =
      _mm256_add_ps(v, _mm256_or_ps(_mm256_and_ps(v, _mm256_set1_ps(-0.0f)), _mm256_set1_ps(0.5f)));
  return _mm256_cvttps_epi32(
      _mm256_min_ps(_mm256_max_ps(r, _mm256_set1_ps(-32768.0f)), _mm256_set1_ps(32767.0f)));
}

__attribute__((target("avx2"))) int RiseSamplesAvx2(int16_t* __restrict out,
                                                    const float* __restrict acc, float level,
                                                    int from, int to, int room) {
  const __m256 l = _mm256_set1_ps(level);
  int k = from;
  for (; k < to && k + 16 <= room; k += 16) {
    // The pack works on each 128-bit half: the quarters put back in order.
    const __m256i s = _mm256_permute4x64_epi64(
        _mm256_packs_epi32(Round8(acc + k, l), Round8(acc + k + 8, l)), 0b11'01'10'00);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), s);
  }
  return k;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

void RiseSamples(int16_t* __restrict out, const float* __restrict acc, float level, int from,
                 int to, [[maybe_unused]] int room) {
  int k = from;
#if defined(DZ_AVX2)
  if (kHasAvx2) k = RiseSamplesAvx2(out, acc, level, from, to, room);
#endif
#if defined(__SSE2__)
  const __m128 l = _mm_set1_ps(level);
  auto round = [&](const float* a) {
    const __m128 v = _mm_add_ps(l, _mm_loadu_ps(a));
    const __m128 r = _mm_add_ps(v, _mm_or_ps(_mm_and_ps(v, _mm_set1_ps(-0.0f)), _mm_set1_ps(0.5f)));
    return _mm_cvttps_epi32(
        _mm_min_ps(_mm_max_ps(r, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f)));
  };
  for (; k < to && k + 8 <= room; k += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                     _mm_packs_epi32(round(acc + k), round(acc + k + 4)));
  }
#endif
  for (; k < to; ++k) out[k] = ToSample(level + acc[k]);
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

size_t SquareSynth::RenderSampleBySample(int16_t* out, size_t frames) {
  one_by_one_ = true;
  Render(out, frames);
  one_by_one_ = false;
  return frames;
}

[[gnu::always_inline]] inline void SquareSynth::LayEdges(int64_t end) {
  int64_t s = pos_;
  for (;;) {
    if (sounding_ && edge_sample_ <= s) {
      EmitEdge();
    } else if (!pending_.empty() && pending_.front().sample <= s) {
      Apply(s, pending_.front().divisor);
      pending_.pop_front();
    } else {
      int64_t next = end;
      if (!pending_.empty()) next = std::min(next, pending_.front().sample);
      if (sounding_) next = std::min(next, edge_sample_);
      if (next >= end) break;
      s = next;
    }
  }
}

#if defined(DZ_AVX2)
__attribute__((target("avx2"))) void SquareSynth::LayEdgesAvx2(int64_t end) { LayEdges(end); }
#endif

void SquareSynth::RenderChunk(int16_t* out, int n) {
  // The chunk's changes and edges first, in the order of their samples (the
  // old tone's edges up to a sample before a change on it): each adds only
  // to the samples from its own on, and none reads a sample.
#if defined(DZ_AVX2)
  if (kHasAvx2) {
    LayEdgesAvx2(pos_ + n);
  } else {
    LayEdges(pos_ + n);
  }
#else
  LayEdges(pos_ + n);
#endif
  if (one_by_one_) {
    MakeSamplesOneByOne(out, n);
  } else {
    MakeSamples(out, n);
  }
  // Slide the edges in progress to the next chunk.
  std::memmove(acc_.data(), acc_.data() + n, kEdgeSamples * sizeof(float));
  std::fill(acc_.begin() + kEdgeSamples, acc_.begin() + kEdgeSamples + n, 0.0f);
  pos_ += n;
}

void SquareSynth::MakeSamples(int16_t* out, int n) {
  float level = out_level_;
  int k = 0;
  while (k < n) {
    if (rising_first_ == rising_end_) {
      FillSamples(out + k, n - k, ToSample(level));
      break;
    }
    const Rising& oldest = rising_[rising_first_ % kRingSize];
    const int64_t start = oldest.sample - pos_;
    if (start > k) {
      // Every earlier step is complete and none has begun: the level alone.
      const int quiet_end = static_cast<int>(std::min<int64_t>(start, n));
      FillSamples(out + k, quiet_end - k, ToSample(level));
      k = quiet_end;
      continue;
    }
    // Up to the sample where the oldest step is complete.
    const int64_t done = start + kEdgeSamples;
    const int rise_end = static_cast<int>(std::min<int64_t>(done, n));
    RiseSamples(out, acc_.data(), level, k, rise_end, n);
    k = rise_end;
    if (k == done) {
      level += oldest.amp;
      ++rising_first_;
    }
  }
  out_level_ = level;
}

void SquareSynth::MakeSamplesOneByOne(int16_t* out, int n) {
  float level = out_level_;
  for (int k = 0; k < n; ++k) {
    // The steps complete at this sample add their heights first.
    while (rising_first_ != rising_end_ &&
           rising_[rising_first_ % kRingSize].sample + kEdgeSamples - pos_ == k) {
      level += rising_[rising_first_ % kRingSize].amp;
      ++rising_first_;
    }
    out[k] = ToSample(level + acc_[k]);
  }
  out_level_ = level;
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

[[gnu::always_inline]] inline void SquareSynth::AimNextEdge() {
  const double rel = (static_cast<double>(edge_index_) - phase0_) * half_;
  const double whole = std::ceil(rel);
  edge_sample_ = origin_ + static_cast<int64_t>(whole);
  edge_frac_ = whole - rel;
}

[[gnu::always_inline]] inline void SquareSynth::EmitEdge() {
  const float next = (edge_index_ & 1) ? -kAmplitude : kAmplitude;
  AddStep(edge_sample_, edge_frac_, next - level_);
  level_ = next;
  ++edge_index_;
  AimNextEdge();
}

[[gnu::always_inline]] inline void SquareSynth::AddStep(int64_t n0, double frac, float amp) {
  const double x = frac * kOversample;
  const int j = std::min(static_cast<int>(x), kOversample - 1);
  const float f = static_cast<float>(x - j);
  const float a = amp * (1.0f - f);
  const float b = amp * f;
  const int64_t at = n0 - pos_;
  MixStep(acc_.data() + at, kSteps.row[j], kSteps.row[j + 1], a, b);
  if (rising_first_ != rising_end_ && rising_[(rising_end_ - 1) % kRingSize].sample == n0) {
    rising_[(rising_end_ - 1) % kRingSize].amp += amp;
  } else {
    rising_[rising_end_++ % kRingSize] = {n0, amp};
  }
  ringing_until_ = std::max(ringing_until_, n0 + kEdgeSamples + 1);
}

}  // namespace platform
