#include "writers/rtttl_writer.h"

#include <array>
#include <cmath>
#include <map>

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
constexpr int kTableTo = 256;

// The fewest values that make each length up to kTableTo (every length from
// 2 on can be made, of 2s and 3s at worst).
const std::vector<std::vector<int>>& FewestValues() {
  static const std::vector<std::vector<int>> table = [] {
    std::vector<std::vector<int>> best(kTableTo + 1);
    std::vector<int> count(kTableTo + 1, 1 << 20);
    count[0] = 0;
    for (int n = 1; n <= kTableTo; ++n) {
      for (size_t v = 0; v < kValues.size(); ++v) {
        const int s = kValues[v].sixty_fourths;
        if (s <= n && count[n - s] + 1 < count[n]) {
          count[n] = count[n - s] + 1;
          best[n] = best[n - s];
          best[n].push_back(static_cast<int>(v));
        }
      }
    }
    return best;
  }();
  return table;
}

// The values of a length in 64ths: dotted wholes while the rest is long.
std::vector<int> ValuesOf(int64_t n) {
  std::vector<int> out;
  while (n > kTableTo) {
    out.push_back(0);
    n -= kValues[0].sixty_fourths;
  }
  const auto& tail = FewestValues()[static_cast<size_t>(n)];
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

struct Written {
  int64_t sixty_fourths;  // the length written
  uint16_t hz;
};

// The tones on the grid of 64ths at the bpm: each end at the grid point
// nearest its true time; a note gets at least a 32nd, a rest may vanish.
std::vector<Written> Place(const Performance& p, int bpm, double* max_error) {
  const double unit = 60000.0 / bpm / 16;
  std::vector<Written> out;
  int64_t at = 0;
  *max_error = 0;
  for (const PerformedTone& t : p.tones) {
    const double end = static_cast<double>(t.start + t.ticks) * kTickMs;
    const double exact = end / unit - static_cast<double>(at);
    int64_t n = std::llround(exact);
    if (n < kShortest) n = t.hz != 0 || exact > 1.0 ? kShortest : 0;
    at += n;
    *max_error = std::max(*max_error, std::abs(static_cast<double>(at) * unit - end));
    if (n > 0) out.push_back({n, t.hz});
  }
  return out;
}

const char* const kLetters[12] = {"c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b"};

}  // namespace

WrittenTune RtttlText(const Performance& performance) {
  int bpm = kMinBpm;
  double best = INFINITY;
  for (int b = kMinBpm; b <= kMaxBpm; ++b) {
    double error;
    Place(performance, b, &error);
    if (error < best - 1e-9) {
      best = error;
      bpm = b;
    }
  }
  double error;
  const std::vector<Written> placed = Place(performance, bpm, &error);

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
    for (int v : ValuesOf(w.sixty_fourths)) {
      const Note n{kValues[v].duration, kValues[v].dotted, midi < 0 ? -1 : midi % 12,
                   midi < 0 ? 0 : midi / 12 - 1};
      notes.push_back(n);
      ++durations[n.duration];
      if (midi >= 0) ++octaves[n.octave];
    }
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
