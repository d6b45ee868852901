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
  double ms;
  int n;  // 1/n of a whole note
  bool dotted;
};

// Every length at the tempo, shortest first (a dotted one only where no
// plain one is as long).
std::vector<Length> LengthsAt(int tempo) {
  std::vector<Length> out;
  for (int n = 1; n <= kShortestLength; ++n) {
    const double ms = 240000.0 / (n * tempo);
    out.push_back({ms, n, false});
    out.push_back({ms * 1.5, n, true});
  }
  // Of two as long, the plain one first: a strict order (a length never
  // goes before itself), or the sort may leave the lengths out of order.
  std::sort(out.begin(), out.end(), [](const Length& a, const Length& b) {
    return a.ms != b.ms ? a.ms < b.ms : !a.dotted && b.dotted;
  });
  out.erase(
      std::unique(out.begin(), out.end(),
                  [](const Length& a, const Length& b) { return std::abs(a.ms - b.ms) < 1e-9; }),
      out.end());
  return out;
}

const Length& Nearest(const std::vector<Length>& lengths, double ms) {
  auto it = std::lower_bound(lengths.begin(), lengths.end(), ms,
                             [](const Length& l, double v) { return l.ms < v; });
  if (it == lengths.end()) return lengths.back();
  if (it != lengths.begin() && ms - std::prev(it)->ms < it->ms - ms) return *std::prev(it);
  return *it;
}

struct Piece {
  Length length;
  uint16_t hz;
};

// The tones in lengths at the tempo: each tone's end as near its true time
// as one or two lengths (after whole dotted ones for a long tone) put it.
std::vector<Piece> Place(const Performance& p, int tempo, double* max_error) {
  const std::vector<Length> lengths = LengthsAt(tempo);
  const Length longest = lengths.back();
  const double shortest = lengths.front().ms;
  std::vector<Piece> out;
  double at = 0;
  *max_error = 0;
  for (const PerformedTone& t : p.tones) {
    const double end = static_cast<double>(t.start + t.ticks) * kTickMs;
    bool written = false;
    while (end - at > longest.ms + shortest) {
      out.push_back({longest, t.hz});
      at += longest.ms;
      written = true;
    }
    // Up to three lengths: the longest that fits while the nearest one
    // leaves more than half the shortest length off, then the nearest.
    for (int k = 0; k < 3; ++k) {
      const double rest = end - at;
      const Length* l = &Nearest(lengths, rest);
      if (k < 2 && std::abs(rest - l->ms) > shortest / 2 && l->ms > rest) {
        const Length* below = l == &lengths.front() ? l : l - 1;
        if (below->ms <= rest) l = below;
      }
      // A length that brings the end no nearer is left out, unless the
      // tone has none yet.
      if (std::abs(rest - l->ms) >= std::abs(rest) && (written || t.hz == 0)) break;
      out.push_back({*l, t.hz});
      at += l->ms;
      written = true;
      if (std::abs(end - at) <= shortest / 2) break;
    }
    *max_error = std::max(*max_error, std::abs(at - end));
  }
  return out;
}

const char* const kLetters[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

}  // namespace

WrittenTune PlayProgramText(const Performance& performance) {
  int tempo = kMinTempo;
  double best = INFINITY;
  for (int t = kMinTempo; t <= kMaxTempo; ++t) {
    double error;
    Place(performance, t, &error);
    if (error < best - 1e-9) {
      best = error;
      tempo = t;
    }
  }
  double error;
  const std::vector<Piece> pieces = Place(performance, tempo, &error);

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
  for (const Piece& p : pieces) {
    std::string w;
    const std::string length = std::to_string(p.length.n) + (p.length.dotted ? "." : "");
    if (p.hz == 0) {
      w = "P" + length;
    } else {
      const int midi = MidiNoteOfHz(p.hz);
      const int o = std::clamp(midi / 12 - 2, 0, 6);
      if (o != octave) {
        words.push_back("O" + std::to_string(o));
        octave = o;
      }
      w = kLetters[midi % 12];
      if (p.length.n != l) {
        w += length;
      } else if (p.length.dotted) {
        w += '.';
      }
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
  add_line("PLAY \"T" + std::to_string(tempo) + " ML L" + std::to_string(l) + "\"");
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
  out.timing = "T" + std::to_string(tempo);
  return out;
}
