#include "writers/abc_writer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <vector>

namespace {

// The commonest span in ticks from a tone's start to the next tone's.
int64_t CommonestSpan(const Performance& p) {
  std::map<int64_t, int> counts;
  int64_t last = -1;
  for (const PerformedTone& t : p.tones) {
    if (t.hz == 0) continue;
    if (last >= 0 && t.start > last) ++counts[t.start - last];
    last = t.start;
  }
  if (last >= 0 && counts.empty()) {
    for (const PerformedTone& t : p.tones) {
      if (t.hz != 0) ++counts[t.ticks];
    }
  }
  int64_t best = 0;
  int most = 0;
  for (const auto& [span, c] : counts) {
    if (c > most) best = span, most = c;
  }
  return best;
}

// A length in steps (1/den of the unit) as note values that a score writes
// (a power of two times the unit, dotted or doubly dotted), longest first.
std::vector<int64_t> Values(int64_t steps, int64_t den) {
  std::vector<int64_t> out;
  while (steps > 0) {
    // The longest plain value (den x 2^k, or den / 2^k where den allows)
    // that fits, then a dot or two where they fit too.
    int64_t v = 0;
    for (int64_t k = den * 64; k >= 1; k /= 2) {
      if (k <= steps && (den % k == 0 || k % den == 0)) {
        v = k;
        break;
      }
    }
    if (v == 0) v = 1;
    int64_t with = v;
    for (int64_t dot = v / 2;
         dot >= 1 && dot * 4 >= v && with + dot <= steps && (den % dot == 0 || dot % den == 0);
         dot /= 2) {
      with += dot;
    }
    out.push_back(with);
    steps -= with;
  }
  return out;
}

// "A3/2": the length after a note of `steps` of 1/den of the unit.
std::string LengthText(int64_t steps, int64_t den) {
  const int64_t g = std::gcd(steps, den);
  const int64_t n = steps / g, d = den / g;
  std::string s;
  if (n != 1) s += std::to_string(n);
  if (d == 2) {
    s += "/";
  } else if (d != 1) {
    s += "/" + std::to_string(d);
  }
  return s;
}

// The letters of the 12 semitones: a sharp, or none.
constexpr const char* kLetter[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
constexpr bool kSharp[12] = {false, true,  false, true,  false, false,
                             true,  false, true,  false, true,  false};

std::string PitchText(int midi) {
  const int octave = midi / 12;  // 5: C (middle C, 60) to B; 6: c to b
  std::string s = kLetter[midi % 12];
  if (octave >= 6) {
    s[0] = static_cast<char>(s[0] + 32);
    s.append(static_cast<size_t>(octave - 6), '\'');
  } else {
    s.append(static_cast<size_t>(5 - octave), ',');
  }
  return s;
}

struct Placed {
  int64_t steps;
  int midi;          // -1: a rest
  int64_t end_tick;  // where it ends in the tune
};

}  // namespace

WrittenTune AbcText(const Performance& performance) {
  // The unit and its ticks; the steps, a tick each where the unit has few.
  const int64_t unit_ticks = std::max<int64_t>(1, CommonestSpan(performance));
  const double quarter_bpm = 60000.0 / (static_cast<double>(unit_ticks) * kTickMs);
  const bool unit_is_quarter = quarter_bpm <= 200 || unit_ticks == 1;
  const int bpm =
      static_cast<int>(std::max(1L, std::lround(unit_is_quarter ? quarter_bpm : quarter_bpm / 2)));
  int64_t den = 1;
  while (den < unit_ticks && den < 16) den *= 2;
  auto step_ms = [&](int q) { return 60000.0 / q / (unit_is_quarter ? 1 : 2) / den; };

  // Each tone's end on the grid of 1/den units, from its tick: exact where
  // the unit's ticks are a power of two, carried on elsewhere. The score's
  // time runs at the tempo written, so its error is that rounding and the
  // whole number of Q.
  std::vector<Placed> placed;
  int64_t at = 0;
  for (const PerformedTone& t : performance.tones) {
    const int64_t end_tick = t.start + t.ticks;
    int64_t n = (2 * end_tick * den + unit_ticks) / (2 * unit_ticks) - at;
    if (n < 1 && t.hz != 0) n = 1;
    if (n < 0) n = 0;
    at += n;
    if (n == 0) continue;
    const int midi = t.hz == 0 ? -1 : std::clamp(MidiNoteOfHz(t.hz), 0, 127);
    if (!placed.empty() && midi < 0 && placed.back().midi < 0) {
      placed.back().steps += n;
      placed.back().end_tick = end_tick;
    } else {
      placed.push_back({n, midi, end_tick});
    }
  }

  // The metre: of 4/4, 3/4, 2/4 and 6/8, the one whose bar lines fall on a
  // note's start most often, if on most bar lines one does.
  struct Metre {
    const char* text;
    int eighths;
  };
  static constexpr Metre kMetres[] = {{"4/4", 8}, {"3/4", 6}, {"6/8", 6}, {"2/4", 4}};
  const int64_t eighth_steps = den * (unit_is_quarter ? 1 : 2) / 2;
  const Metre* metre = nullptr;
  double best_fit = 0.5;
  if (eighth_steps > 0 && den * (unit_is_quarter ? 1 : 2) % 2 == 0) {
    for (const Metre& m : kMetres) {
      const int64_t bar = m.eighths * eighth_steps;
      int64_t starts_on = 0, bars = 0, pos = 0;
      std::vector<int64_t> starts;
      for (const Placed& p : placed) {
        if (p.midi >= 0) starts.push_back(pos);
        pos += p.steps;
      }
      bars = pos / bar;
      size_t i = 0;
      for (int64_t b = 0; b < bars; ++b) {
        while (i < starts.size() && starts[i] < b * bar) ++i;
        if (i < starts.size() && starts[i] == b * bar) ++starts_on;
      }
      const double fit = bars > 1 ? static_cast<double>(starts_on) / static_cast<double>(bars) : 0;
      if (fit > best_fit + 1e-9) best_fit = fit, metre = &m;
    }
  }
  const int64_t bar = metre == nullptr ? 0 : metre->eighths * eighth_steps;

  WrittenTune out;
  std::string& s = out.text;
  s += "X:1\n";
  s += "T:" + PlainName(performance.name, "%\\") + "\n";
  s += std::string("M:") + (metre == nullptr ? "none" : metre->text) + "\n";
  s += std::string("L:1/") + (unit_is_quarter ? "4" : "8") + "\n";
  s += "Q:1/4=" + std::to_string(bpm) + "\n";
  s += "K:C\n";
  std::string line;
  std::map<int, bool> sharp_in_bar;  // by the natural note's number: a sharp was written
  int64_t pos = 0;
  // The score's time at the tempo written, against the tune's: where it has
  // run off by more than kDriftMs, the tempo of the other rounding (an
  // inline [Q:]) brings it back.
  constexpr double kDriftMs = 20;
  const double exact_bpm = unit_is_quarter ? quarter_bpm : quarter_bpm / 2;
  const int low = std::max(1, static_cast<int>(exact_bpm));
  int q = bpm;
  double written_ms = 0, max_error = 0;
  auto flush = [&](bool force) {
    if (line.size() > 72 || (force && !line.empty())) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      s += line + "\n";
      line.clear();
    }
  };
  for (size_t i = 0; i < placed.size(); ++i) {
    const Placed& p = placed[i];
    int64_t left = p.steps;
    bool first = true;
    while (left > 0) {
      int64_t room = bar == 0 ? left : bar - pos % bar;
      const int64_t take = std::min(left, room);
      const std::vector<int64_t> values = Values(take, den);
      for (size_t v = 0; v < values.size(); ++v) {
        if (p.midi < 0) {
          line += "z" + LengthText(values[v], den) + " ";
        } else {
          const int semitone = p.midi % 12;
          const int natural = p.midi - (kSharp[semitone] ? 1 : 0);
          std::string acc;
          if (kSharp[semitone]) {
            acc = "^";
            sharp_in_bar[natural] = true;
          } else if (sharp_in_bar[natural]) {
            acc = "=";
            sharp_in_bar[natural] = false;
          }
          if (!first && kSharp[semitone]) acc = "^";
          line += acc + PitchText(p.midi) + LengthText(values[v], den);
          const bool more = v + 1 < values.size() || left > take;
          line += more ? "-" : " ";
        }
        first = false;
      }
      pos += take;
      left -= take;
      written_ms += static_cast<double>(take) * step_ms(q);
      if (bar != 0 && pos % bar == 0) {
        line += "| ";
        sharp_in_bar.clear();
        flush(false);
      }
    }
    const double drift = written_ms - static_cast<double>(p.end_tick) * kTickMs;
    max_error = std::max(max_error, std::abs(drift));
    if (bar == 0 || pos % bar == 0) {
      const int wanted = drift > kDriftMs ? low + 1 : drift < -kDriftMs ? low : q;
      if (wanted != q && i + 1 < placed.size()) {
        q = wanted;
        line += "[Q:1/4=" + std::to_string(q) + "] ";
      }
    }
    if (bar == 0) flush(false);
  }
  if (bar != 0 && pos % bar != 0) line += "|";
  if (bar == 0 && !line.empty()) line += "|]";
  flush(true);
  out.max_error_ms = max_error;
  out.timing =
      std::string("L:1/") + (unit_is_quarter ? "4" : "8") + " Q:1/4=" + std::to_string(bpm);
  return out;
}
