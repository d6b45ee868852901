#include "writers/play_writer.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr int kMinTempo = 32;
constexpr int kMaxTempo = 255;
constexpr int kShortestLength = 64;
constexpr size_t kLineText = 56;  // the PLAY string's characters a line

struct Length {
  int tempo;  // T
  int n;      // 1/n of a whole note
  int dots;   // 0..2
  double ms;
};

double LengthMs(int tempo, int n, int dots) {
  const double plain = 240000.0 / (n * tempo);
  return plain * (dots == 0 ? 1 : dots == 1 ? 1.5 : 1.75);
}

// A tone's end is exact when it lies within this much of its true time: the
// reader rounds every start and end to the nearest tick, so it reads the
// tick back (with a margin for the sums of fractions of a millisecond).
constexpr double kExactMs = 0.45 * kTickMs;

// The length at the tempo for ms: of those exact, the one a score would
// write (a power of two, fewer dots), else the nearest.
Length NearestAt(int tempo, double ms) {
  Length best{tempo, 1, 0, LengthMs(tempo, 1, 0)};
  int best_cost = 1 << 20;
  for (int n = 1; n <= kShortestLength; ++n) {
    for (int dots = 0; dots <= 2; ++dots) {
      const double l = LengthMs(tempo, n, dots);
      const bool exact = std::abs(l - ms) <= kExactMs;
      const int cost = exact ? ((n & (n - 1)) == 0 ? 0 : 4) + dots : 1 << 10;
      if (cost < best_cost ||
          (cost == best_cost && std::abs(l - ms) < std::abs(best.ms - ms) - 1e-9)) {
        best = {tempo, n, dots, l};
        best_cost = cost;
      }
    }
  }
  return best;
}

struct Piece {
  Length length;
  uint16_t hz;
};

// The tones as notes: each one note (a tone longer than the longest note is
// several) of the length that puts its end within kExactMs of its true time,
// at the tempo in use when one there does, else at the tempo nearest it
// that does (the nearest of all where none does), the rounding carried on.
std::vector<Piece> Place(const Performance& p, double* max_error) {
  const double longest = LengthMs(kMinTempo, 1, 2);
  std::vector<Piece> out;
  double at = 0;
  int tempo = 120;
  *max_error = 0;
  for (const PerformedTone& t : p.tones) {
    const double end = static_cast<double>(t.start + t.ticks) * kTickMs;
    while (end - at > longest + kExactMs) {
      out.push_back({{kMinTempo, 1, 2, longest}, t.hz});
      tempo = kMinTempo;
      at += longest;
    }
    const double want = end - at;
    if (t.hz == 0 && want < kExactMs) continue;  // a rest the rounding has used up
    Length l = NearestAt(tempo, want);
    if (std::abs(l.ms - want) > kExactMs) {
      Length nearest = l;
      // The nearest tempo with an exact length a score would write, else
      // with any exact length, else the nearest length of all.
      auto cost = [&](const Length& c) {
        return std::abs(c.ms - want) > kExactMs          ? 2
               : ((c.n & (c.n - 1)) == 0 && c.dots == 0) ? 0
                                                         : 1;
      };
      for (int d = 1; d <= kMaxTempo - kMinTempo; ++d) {
        for (int tt : {tempo - d, tempo + d}) {
          if (tt < kMinTempo || tt > kMaxTempo) continue;
          const Length c = NearestAt(tt, want);
          if (cost(c) < cost(nearest) || (cost(c) == cost(nearest) && cost(c) == 2 &&
                                          std::abs(c.ms - want) < std::abs(nearest.ms - want))) {
            nearest = c;
          }
        }
        if (cost(nearest) == 0) break;
      }
      l = nearest;
    }
    tempo = l.tempo;
    out.push_back({l, t.hz});
    at += l.ms;
    *max_error = std::max(*max_error, std::abs(at - end));
  }
  return out;
}

const char* const kLetters[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

}  // namespace

WrittenTune PlayProgramText(const Performance& performance) {
  double error;
  const std::vector<Piece> pieces = Place(performance, &error);

  // The first tempo, and the commonest length of the notes as L.
  const int first_tempo = pieces.empty() ? 120 : pieces.front().length.tempo;
  std::map<int, int> counts;
  for (const Piece& p : pieces) {
    if (p.hz != 0) ++counts[p.length.n];
  }
  int l = 4, most = 0;
  for (const auto& [n, c] : counts) {
    if (c > most) l = n, most = c;
  }

  std::vector<std::string> words;
  int octave = -1;
  int tempo = first_tempo;
  std::map<int, int> tempi;
  for (const Piece& p : pieces) {
    if (p.length.tempo != tempo) {
      tempo = p.length.tempo;
      words.push_back("T" + std::to_string(tempo));
    }
    ++tempi[tempo];
    std::string w;
    const std::string dots(static_cast<size_t>(p.length.dots), '.');
    if (p.hz == 0) {
      w = "P" + std::to_string(p.length.n) + dots;
    } else {
      const int midi = MidiNoteOfHz(p.hz);
      const int o = std::clamp(midi / 12 - 2, 0, 6);
      if (o != octave) {
        words.push_back("O" + std::to_string(o));
        octave = o;
      }
      w = kLetters[midi % 12];
      if (p.length.n != l) w += std::to_string(p.length.n);
      w += dots;
    }
    words.push_back(w);
  }

  WrittenTune out;
  int line = 10;
  auto add_line = [&](const std::string& text) {
    out.text += std::to_string(line) + " " + text + "\r\n";
    line += 10;
  };
  add_line("REM " + PlainName(performance.name, "\"") + ", from DEZAZUR");
  add_line("PLAY \"T" + std::to_string(first_tempo) + " ML L" + std::to_string(l) + "\"");
  std::string play;
  for (const std::string& w : words) {
    if (!play.empty() && play.size() + w.size() > kLineText) {
      add_line("PLAY \"" + play + "\"");
      play.clear();
    }
    play += w;
  }
  if (!play.empty()) add_line("PLAY \"" + play + "\"");
  out.max_error_ms = error;
  out.timing = "T" + std::to_string(first_tempo) +
               (tempi.size() > 1 ? ", " + std::to_string(tempi.size()) + " tempi" : "");
  return out;
}
