#include "writers/rtttl_writer.h"

#include <array>
#include <cmath>
#include <map>
#include <tuple>

namespace {

constexpr int kMinBpm = 25;
constexpr int kMaxBpm = 900;

// The note values in 64ths of a whole note: the duration written and
// whether it is dotted, longest first.
struct Value {
  int sixty_fourths;
  int duration;
  bool dotted;
};
constexpr std::array<Value, 12> kValues = {{{96, 1, true},
                                            {64, 1, false},
                                            {48, 2, true},
                                            {32, 2, false},
                                            {24, 4, true},
                                            {16, 4, false},
                                            {12, 8, true},
                                            {8, 8, false},
                                            {6, 16, true},
                                            {4, 16, false},
                                            {3, 32, true},
                                            {2, 32, false}}};
constexpr int kShortest = 2;

struct Written {
  int64_t sixty_fourths;  // the length written
  uint16_t hz;
};

// The value nearest to n 64ths (a note: at least a 32nd; a rest may be none).
int64_t NearestValue(double n, bool rest) {
  int64_t best = rest ? 0 : kShortest;
  for (const Value& v : kValues) {
    if (std::abs(v.sixty_fourths - n) < std::abs(static_cast<double>(best) - n)) {
      best = v.sixty_fourths;
    }
  }
  return best;
}

// The tones on the grid of 64ths at the bpm, each tone one note of one value
// (a tone longer than a dotted whole note is several, of one pitch): each
// end at the value that brings it nearest its true time, so the rounding is
// carried on, never added up. *shortest: the shortest note written, in
// milliseconds (a rest's error is the next note's).
std::vector<Written> Place(const Performance& p, int bpm, double* max_error, double* shortest,
                           int* splits) {
  const double unit = 60000.0 / bpm / 16;
  std::vector<Written> out;
  int64_t at = 0;
  *max_error = 0;
  *shortest = INFINITY;
  *splits = 0;
  for (const PerformedTone& t : p.tones) {
    const double end = static_cast<double>(t.start + t.ticks) * kTickMs;
    double exact = end / unit - static_cast<double>(at);
    while (exact > kValues[0].sixty_fourths + kShortest) {
      if (t.hz != 0) ++*splits;
      out.push_back({kValues[0].sixty_fourths, t.hz});
      at += kValues[0].sixty_fourths;
      exact -= kValues[0].sixty_fourths;
    }
    const int64_t n = NearestValue(exact, t.hz == 0);
    at += n;
    *max_error = std::max(*max_error, std::abs(static_cast<double>(at) * unit - end));
    if (n > 0) {
      out.push_back({n, t.hz});
      if (t.hz != 0) *shortest = std::min(*shortest, static_cast<double>(n) * unit);
    }
  }
  return out;
}

const char* const kLetters[12] = {"c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b"};

// The commonest span in ticks from a tone's start to the next tone's (its
// own rest counted with it); 0 for none.
int64_t CommonestSpan(const Performance& p) {
  std::map<int64_t, int> counts;
  int64_t last = -1;
  for (const PerformedTone& t : p.tones) {
    if (t.hz == 0) continue;
    if (last >= 0) ++counts[t.start - last];
    last = t.start;
  }
  int64_t best = 0;
  int most = 0;
  for (const auto& [span, c] : counts) {
    if (c > most) best = span, most = c;
  }
  return best;
}

}  // namespace

WrittenTune RtttlText(const Performance& performance) {
  // The tempo, by what matters most: an error within half the shortest
  // note written (a larger one could blur two notes into one), then the
  // fewest tones split into several notes (one longer than a dotted whole
  // note), then a musical tempo, at which the commonest span from one note's
  // start to the next is a quarter note (else an eighth), give or take
  // three in a hundred; of those the smallest error.
  const int64_t span = CommonestSpan(performance);
  std::vector<std::pair<int, int>> musical;  // the range of bpm of each reading
  if (span > 0) {
    for (int note : {1, 2}) {
      const int centre =
          static_cast<int>(std::lround(60000.0 * note / (static_cast<double>(span) * kTickMs)));
      const int give = std::max(1, centre / 33);
      musical.push_back({centre - give, centre + give});
    }
  }
  auto musical_rank = [&](int b) {
    for (size_t i = 0; i < musical.size(); ++i) {
      if (b >= musical[i].first && b <= musical[i].second) return static_cast<int>(i);
    }
    return 2;
  };
  int bpm = 120;
  double best = INFINITY;
  std::tuple<bool, int, int> best_key{true, INT32_MAX, 3};
  if (span > 0) {
    for (int b = kMinBpm; b <= kMaxBpm; ++b) {
      double error, shortest;
      int splits;
      Place(performance, b, &error, &shortest, &splits);
      const std::tuple<bool, int, int> key{error > shortest / 2, splits, musical_rank(b)};
      if (key < best_key || (key == best_key && error < best - 1e-9)) {
        best_key = key;
        best = error;
        bpm = b;
      }
    }
  }
  double error, shortest;
  int splits;
  const std::vector<Written> placed = Place(performance, bpm, &error, &shortest, &splits);

  // The notes, then the commonest duration and octave as the defaults.
  struct Note {
    int duration;
    bool dotted;
    int letter;  // -1 for a rest
    int octave;
  };
  std::vector<Note> notes;
  std::map<int, int> durations, octaves;
  for (const Written& w : placed) {
    const int midi = w.hz == 0 ? -1 : MidiNoteOfHz(w.hz);
    size_t v = 0;
    while (kValues[v].sixty_fourths != w.sixty_fourths) ++v;
    const Note n{kValues[v].duration, kValues[v].dotted, midi < 0 ? -1 : midi % 12,
                 midi < 0 ? 0 : midi / 12 - 1};
    notes.push_back(n);
    ++durations[n.duration];
    if (midi >= 0) ++octaves[n.octave];
  }
  auto commonest = [](const std::map<int, int>& counts, int otherwise) {
    int best_key = otherwise, best_count = 0;
    for (const auto& [key, count] : counts) {
      if (count > best_count) best_key = key, best_count = count;
    }
    return best_key;
  };
  const int d = commonest(durations, 4);
  const int o = commonest(octaves, 5);

  WrittenTune out;
  out.text = PlainName(performance.name, ":,") + ":d=" + std::to_string(d) +
             ",o=" + std::to_string(o) + ",b=" + std::to_string(bpm) + ":";
  for (size_t i = 0; i < notes.size(); ++i) {
    const Note& n = notes[i];
    if (i > 0) out.text += ',';
    if (n.duration != d) out.text += std::to_string(n.duration);
    out.text += n.letter < 0 ? "p" : kLetters[n.letter];
    if (n.letter >= 0 && n.octave != o) out.text += std::to_string(n.octave);
    if (n.dotted) out.text += '.';
  }
  out.text += '\n';
  out.max_error_ms = error;
  out.timing = "bpm " + std::to_string(bpm);
  return out;
}
