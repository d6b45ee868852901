// tone_compare RENDER.wav RECORDED.raw RATE MIN_TONES: cuts both sounds into
// their tones (a stretch of square wave of one pitch, up to a silence or a
// change of pitch) and checks that the recording, the live sound of a run
// that was stopped by a key, holds the render's tones from its start, in the
// same order: each tone's pitch within 1 %, its length and the time from
// the tone before it within 3 ms. The recording's last tone may be cut short
// by the stop, and is checked for its pitch alone. Prints the tones side by
// side and the largest differences; exit 0 when all hold and there are at
// least MIN_TONES tones to compare.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sound/synth.h"
#include "testing/audio_reader.h"
#include "testing/samples.h"

namespace {

struct Tone {
  double start;   // samples
  double length;  // samples
  double hz;
};

// A level above half the wave's amplitude counts as the wave's high or low
// half; a stretch of this many samples between them is silence.
constexpr float kThreshold = platform::SquareSynth::kAmplitude / 2;
constexpr int kSilentSamples = 48;
// Two half-cycles within this share of each other belong to one tone.
constexpr double kSameHalf = 0.03;

std::vector<Tone> TonesOf(const std::vector<int16_t>& v, int rate) {
  std::vector<Tone> tones;
  size_t i = 0;
  const size_t n = v.size();
  auto level = [&](size_t k) { return v[k] > kThreshold ? 1 : (v[k] < -kThreshold ? -1 : 0); };
  while (i < n) {
    while (i < n && level(i) == 0) ++i;
    if (i >= n) break;
    // A burst of sound: its flips of level until a silence.
    const double onset = static_cast<double>(i);
    std::vector<double> edges{onset};
    int sign = level(i);
    size_t last_loud = i, quiet = 0;
    for (++i; i < n; ++i) {
      const int l = level(i);
      if (l == 0) {
        if (++quiet >= kSilentSamples) break;
        continue;
      }
      quiet = 0;
      if (l != sign) {
        // The zero crossing between the last sample of the old half and
        // this one, linearly interpolated.
        size_t a = last_loud;
        while (a + 1 < i && (v[a + 1] > 0) == (sign > 0)) ++a;
        const double x0 = v[a], x1 = v[a + 1];
        edges.push_back(a + (x0 == x1 ? 0.5 : x0 / (x0 - x1)));
        sign = l;
      }
      last_loud = i;
    }
    const double offset = static_cast<double>(last_loud) + 1;
    // Half-cycles into tones: a new tone where the half-cycle changes; a
    // group of fewer than 3 half-cycles (the one across a change) joins the
    // tone that follows.
    std::vector<size_t> starts{0};
    for (size_t k = 2; k < edges.size(); ++k) {
      const double h0 = edges[k - 1] - edges[k - 2], h1 = edges[k] - edges[k - 1];
      if (std::fabs(h1 - h0) > kSameHalf * h0) starts.push_back(k - 1);
    }
    std::vector<size_t> merged;
    size_t joining = SIZE_MAX;  // the start of small groups waiting for the next one
    for (size_t g = 0; g < starts.size(); ++g) {
      const size_t end = g + 1 < starts.size() ? starts[g + 1] : edges.size() - 1;
      if (end - starts[g] < 3 && g + 1 < starts.size()) {
        if (joining == SIZE_MAX) joining = starts[g];
        continue;
      }
      merged.push_back(joining != SIZE_MAX ? joining : starts[g]);
      joining = SIZE_MAX;
    }
    for (size_t g = 0; g < merged.size(); ++g) {
      const size_t from = merged[g];
      const size_t to = g + 1 < merged.size() ? merged[g + 1] : edges.size() - 1;
      std::vector<double> halves;
      for (size_t k = from + 1; k <= to; ++k) halves.push_back(edges[k] - edges[k - 1]);
      double hz = 0;
      if (halves.size() > 1) {
        std::sort(halves.begin(), halves.end());
        hz = rate / (2 * halves[halves.size() / 2]);
      }
      const double start = edges[from];
      const double end = g + 1 < merged.size() ? edges[to] : offset;
      tones.push_back({start, end - start, hz});
    }
  }
  return tones;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: tone_compare RENDER.wav RECORDED.raw RATE MIN_TONES\n");
    return 2;
  }
  platform::AudioData render;
  std::string error;
  if (!platform::ReadAudioFile(argv[1], &render, &error)) {
    std::fprintf(stderr, "tone_compare: %s: %s\n", argv[1], error.c_str());
    return 2;
  }
  const std::vector<int16_t> recorded = testing_support::ReadRawSamples(argv[2]);
  const int rate = std::atoi(argv[3]);
  const size_t min_tones = static_cast<size_t>(std::atoi(argv[4]));
  if (render.sample_rate_hz != rate) {
    std::fprintf(stderr, "tone_compare: the render runs at %d Hz, the recording at %d\n",
                 render.sample_rate_hz, rate);
    return 2;
  }
  const std::vector<Tone> want = TonesOf(render.samples, rate);
  const std::vector<Tone> got = TonesOf(recorded, rate);
  const double ms = 1000.0 / rate;
  int bad = 0;
  double worst_length_ms = 0, worst_gap_ms = 0, worst_pitch = 0;
  const size_t n = std::min(got.size(), want.size());
  std::printf("tone  render: start_ms length_ms hz  |  recorded: start_ms length_ms hz\n");
  for (size_t i = 0; i < n; ++i) {
    const Tone &w = want[i], &g = got[i];
    const bool last = i + 1 == got.size() && got.size() < want.size() + 1;
    const double pitch = w.hz > 0 ? std::fabs(g.hz - w.hz) / w.hz : 1;
    const double dlen = std::fabs(g.length - w.length) * ms;
    const double dgap =
        i == 0 ? 0 : std::fabs((g.start - got[i - 1].start) - (w.start - want[i - 1].start)) * ms;
    const bool cut = last && got.size() <= want.size() && g.length < w.length;
    bool ok = pitch <= 0.01 && dgap <= 3.0;
    if (!cut) ok = ok && dlen <= 3.0;
    worst_pitch = std::max(worst_pitch, pitch);
    worst_gap_ms = std::max(worst_gap_ms, dgap);
    if (!cut) worst_length_ms = std::max(worst_length_ms, dlen);
    std::printf("%4zu  %9.1f %9.1f %7.1f  |  %9.1f %9.1f %7.1f%s%s\n", i + 1, w.start * ms,
                w.length * ms, w.hz, (g.start - got[0].start) * ms, g.length * ms, g.hz,
                cut ? "  (cut by the stop)" : "", ok ? "" : "  <-- differs");
    bad += !ok;
  }
  if (got.size() > want.size()) {
    std::printf("the recording holds %zu tones more than the render\n", got.size() - want.size());
    ++bad;
  }
  std::printf(
      "%zu tones compared: largest differences: pitch %.3f %%, length %.2f ms, "
      "start after the tone before %.2f ms\n",
      n, 100 * worst_pitch, worst_length_ms, worst_gap_ms);
  if (n < min_tones) {
    std::printf("fewer than %zu tones\n", min_tones);
    ++bad;
  }
  return bad == 0 ? 0 : 1;
}
