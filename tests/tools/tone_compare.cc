// Splits two recordings of one tune into tones and compares them tone by
// tone: the live recording (raw S16LE mono, as SDL's disk driver writes it)
// against the render (a 16-bit mono WAV from --render).
//
//   tone_compare LIVE.raw RENDER.wav [RATE [MIN_TONES]]     (RATE: 48000)
//
// The bench of the live sound and the end-to-end tests of the player
// library use it alike; MIN_TONES (default 1) is the fewest tones that must
// be compared.
//
// A tone is a stretch of one pitch or of silence. Silence is a run of at
// least 2 ms of samples within +-1 of 0 (the synthesiser's silence is exact
// 0 once an edge has died away); a sounding stretch is split where the
// half-periods between zero crossings change by more than 1.5 %, the tone
// then beginning at the first crossing of its own pitch. Equal notes in a
// row sound as one tone, in both recordings alike.
//
// The live recording starts with the silence before the tune was started
// and ends where the run was quit: both are left out (the first tone
// compared is the first sounding one, the last tone of the recording is
// cut). Prints the tones compared, the lost or added ones (a pitch that
// differs by more than 0.5 %, or a recording with more tones than the
// render), the worst difference of a tone's length in ms, and the drift:
// where each tone starts, from the first one, against the render (the
// worst, and at the last tone). Exit 0 when every tone is within 3 ms and
// none is lost or added, 1 otherwise, 2 for a file that cannot be read.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/audio_reader.h"
#include "testing/samples.h"

namespace {

constexpr double kRingingHz = 8000;

struct Tone {
  double start = 0;  // in samples
  double hz = 0;     // 0: silence
};

std::vector<Tone> Split(const std::vector<int16_t>& v, int rate) {
  std::vector<Tone> tones;
  const size_t quiet_run = static_cast<size_t>(rate / 500);  // 2 ms
  size_t i = 0;
  const size_t n = v.size();
  auto quiet = [&](size_t k) { return std::abs(int{v[k]}) <= 1; };
  while (i < n) {
    // Silence from i while the run is long enough.
    size_t j = i;
    while (j < n && quiet(j)) ++j;
    if (j - i >= quiet_run || i == 0 || j == n) {
      if (tones.empty() || tones.back().hz != 0) tones.push_back({double(i), 0});
      i = j;
      if (i == n) break;
    }
    // A sounding stretch up to the next silence.
    size_t end = i;
    for (size_t run = 0; end < n; ++end) {
      run = quiet(end) ? run + 1 : 0;
      if (run >= quiet_run) {
        end -= run - 1;
        break;
      }
    }
    std::vector<double> cross;
    for (size_t k = i + 1; k < end; ++k) {
      const int a = v[k - 1], b = v[k];
      if ((a < 0) != (b < 0)) cross.push_back(double(k - 1) + double(a) / (a - b));
    }
    tones.push_back({double(i), 0});
    double ref = 0;
    size_t tone_first = 0;
    for (size_t c = 1; c < cross.size(); ++c) {
      const double h = cross[c] - cross[c - 1];
      if (ref == 0) {
        ref = h;
        tone_first = c;
        continue;
      }
      if (std::abs(h - ref) > 0.015 * ref) {
        // A new pitch, if the next half-period agrees with this one (the
        // half-period across a change is a mix of both).
        if (c + 1 < cross.size()) {
          const double h2 = cross[c + 1] - cross[c];
          if (std::abs(h2 - h) <= 0.015 * h) {
            tones.back().hz = rate / (2 * ref);
            tones.push_back({cross[c - 1], 0});
            ref = h;
            tone_first = c;
            continue;
          }
        }
        continue;  // the mixed half-period
      }
      // The pitch, from all its half-periods so far.
      ref = (cross[c] - cross[tone_first - 1]) / double(c - tone_first + 1);
    }
    tones.back().hz = ref > 0 ? rate / (2 * ref) : 0;
    i = end;
  }
  // The ringing of a band-limited edge into or out of silence reads as a
  // few half-periods of a very high pitch, far above the player's top note
  // (3942 Hz): it belongs to the tone it starts or ends.
  std::vector<Tone> kept;
  bool onset = false;  // the last ringing dropped starts the next tone
  double onset_start = 0;
  for (const Tone& t : tones) {
    if (t.hz > kRingingHz) {
      if (!onset && (kept.empty() || kept.back().hz == 0)) {
        onset = true;
        onset_start = t.start;
      }
      continue;
    }
    kept.push_back(t);
    if (onset) {
      if (t.hz != 0) kept.back().start = onset_start;
      onset = false;
    }
    // Two silences in a row (the ringing between them dropped) are one.
    if (kept.size() >= 2 && kept.back().hz == 0 && kept[kept.size() - 2].hz == 0) kept.pop_back();
  }
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s LIVE.raw RENDER.wav [RATE [MIN_TONES]]\n", argv[0]);
    return 2;
  }
  const int rate = argc > 3 ? std::atoi(argv[3]) : 48000;
  const size_t min_tones = argc > 4 ? static_cast<size_t>(std::atoi(argv[4])) : 1;
  const std::vector<int16_t> live = testing_support::ReadRawSamples(argv[1]);
  platform::AudioData data;
  std::string error;
  if (live.empty()) {
    std::fprintf(stderr, "cannot read %s, or it holds no samples\n", argv[1]);
    return 2;
  }
  if (!platform::ReadAudioFile(argv[2], &data, &error) || data.channels != 1) {
    std::fprintf(stderr, "cannot read %s as a mono audio file: %s\n", argv[2], error.c_str());
    return 2;
  }
  const std::vector<int16_t>& render = data.samples;
  std::vector<Tone> a = Split(live, rate);
  std::vector<Tone> b = Split(render, rate);
  // Both from their first sounding tone; the live one's last tone is cut.
  auto from_sound = [](std::vector<Tone>* t) {
    size_t k = 0;
    while (k < t->size() && (*t)[k].hz == 0) ++k;
    t->erase(t->begin(), t->begin() + static_cast<long>(k));
  };
  from_sound(&a);
  from_sound(&b);
  if (std::getenv("TONE_DUMP")) {
    for (size_t k = 0; k < a.size() || k < b.size(); ++k) {
      std::printf("%zu: live %.1f %.1f Hz, render %.1f %.1f Hz\n", k,
                  k < a.size() ? a[k].start : -1, k < a.size() ? a[k].hz : 0,
                  k < b.size() ? b[k].start : -1, k < b.size() ? b[k].hz : 0);
    }
  }
  if (a.size() < 3) {
    std::fprintf(stderr, "the live recording holds no tune (%zu tones)\n", a.size());
    return 1;
  }
  // The last tone is the silence after the quit, the one before it cut by
  // the quit; each tone compared needs the next one's start.
  while (!a.empty() && a.back().hz == 0) a.pop_back();
  const size_t compared = a.size() - 1;
  int bad = 0;
  if (compared + 1 > b.size()) {
    std::printf("the live recording has %zu tones, the render only %zu\n", a.size(), b.size());
    return 1;
  }
  double worst_ms = 0, worst_drift_ms = 0;
  size_t worst_at = 0;
  for (size_t k = 0; k < compared; ++k) {
    const bool pitch_ok = (a[k].hz == 0) == (b[k].hz == 0) &&
                          (a[k].hz == 0 || std::abs(a[k].hz - b[k].hz) <= 0.005 * b[k].hz);
    if (!pitch_ok) {
      if (bad++ < 10) {
        std::printf("tone %zu: %.1f Hz live, %.1f Hz rendered: a tone lost or added\n", k, a[k].hz,
                    b[k].hz);
      }
      continue;
    }
    const double len_a = a[k + 1].start - a[k].start, len_b = b[k + 1].start - b[k].start;
    const double diff_ms = std::abs(len_a - len_b) * 1000 / rate;
    if (diff_ms > worst_ms) {
      worst_ms = diff_ms;
      worst_at = k;
    }
    const double drift_ms = ((a[k].start - a[0].start) - (b[k].start - b[0].start)) * 1000 / rate;
    if (std::abs(drift_ms) > std::abs(worst_drift_ms)) worst_drift_ms = drift_ms;
  }
  const double end_drift_ms =
      ((a[compared].start - a[0].start) - (b[compared].start - b[0].start)) * 1000 / rate;
  std::printf("tones compared: %zu (%.1f s of tune)\n", compared,
              (a[compared].start - a[0].start) / rate);
  std::printf("tones lost or added: %d\n", bad);
  std::printf("worst difference of a tone's length: %.3f ms (tone %zu)\n", worst_ms, worst_at);
  std::printf("drift: worst %.3f ms, at the last tone %.3f ms\n", worst_drift_ms, end_drift_ms);
  if (compared < min_tones) {
    std::printf("only %zu tones compared, %zu wanted\n", compared, min_tones);
    return 1;
  }
  return bad == 0 && worst_ms <= 3.0 ? 0 : 1;
}
