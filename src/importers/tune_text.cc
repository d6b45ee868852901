#include "importers/tune_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>

#include "importers/repeat_fold.h"
#include "platform/pc/speaker.h"
#include "tune/phase.h"
#include "tune/pitch.h"
#include "tune/statements.h"

namespace {

// The MIDI notes of the player's 72 tones, as the MIDI export writes them.
constexpr int kLowestMidi = 36;
constexpr int kHighestMidi = kLowestMidi + kOctaves * kNotesPerOctave - 1;

struct PlayerNote {
  uint8_t octave = 0, note = 0;
};

// The inverse of the export's mapping: every tone of the table is the one
// MIDI note, so each of 36..107 has its tone.
const std::array<PlayerNote, 128>& NoteOfMidi() {
  static const std::array<PlayerNote, 128> table = [] {
    std::array<PlayerNote, 128> t{};
    for (int o = 1; o <= kOctaves; ++o) {
      for (int n = 1; n <= kNotesPerOctave; ++n) {
        const uint8_t midi = MidiNoteForDivisor(platform::DivisorForHz(FreqTable[o - 1][n - 1]));
        t[midi] = {static_cast<uint8_t>(o), static_cast<uint8_t>(n)};
      }
    }
    return t;
  }();
  return table;
}

// The statements the melody is written in, by the language's own table.
std::string_view Keyword(PhaseCode code) { return StatementOfCode(code)->keyword; }

// The sounding notes at a tick: a count per MIDI note, and a bit per note
// that sounds, for the highest and the lowest in a step.
class Sounding {
 public:
  void Add(int pitch) {
    if (count_[pitch]++ == 0) bits_[pitch / 64] |= uint64_t{1} << (pitch % 64);
  }
  void Remove(int pitch) {
    if (count_[pitch] > 0 && --count_[pitch] == 0)
      bits_[pitch / 64] &= ~(uint64_t{1} << (pitch % 64));
  }
  int Highest() const {
    if (bits_[1]) return 127 - std::countl_zero(bits_[1]);
    if (bits_[0]) return 63 - std::countl_zero(bits_[0]);
    return -1;
  }
  int Lowest() const {
    if (bits_[0]) return std::countr_zero(bits_[0]);
    if (bits_[1]) return 64 + std::countr_zero(bits_[1]);
    return -1;
  }

 private:
  std::array<uint32_t, 128> count_{};
  std::array<uint64_t, 2> bits_{};
};

// The voice: the top (or bottom) note at every tick, as notes that do not
// overlap. Counts the notes that never sound in it.
std::vector<MelodyNote> PickVoice(const std::vector<MelodyNote>& notes, bool lowest,
                                  uint32_t* hidden) {
  struct Change {
    int64_t tick;
    bool on;
    int pitch;
  };
  std::vector<Change> changes;
  changes.reserve(notes.size() * 2);
  for (const MelodyNote& n : notes) {
    changes.push_back({n.start, true, n.pitch});
    changes.push_back({n.end, false, n.pitch});
  }
  // At one tick the ends come before the starts: a note repeated without a
  // rest is struck again.
  std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.on < b.on;
  });
  std::vector<MelodyNote> voice;
  Sounding sounding;
  int current = -1;
  int64_t since = 0;
  std::array<bool, 128> struck{};
  for (size_t i = 0; i < changes.size();) {
    const int64_t tick = changes[i].tick;
    size_t j = i;
    for (; j < changes.size() && changes[j].tick == tick; ++j) {
      if (changes[j].on) {
        sounding.Add(changes[j].pitch);
        struck[changes[j].pitch] = true;
      } else {
        sounding.Remove(changes[j].pitch);
      }
    }
    const int top = lowest ? sounding.Lowest() : sounding.Highest();
    if (top != current || (top >= 0 && struck[top])) {
      if (current >= 0) voice.push_back({since, tick, current});
      current = top;
      since = tick;
    }
    for (size_t k = i; k < j; ++k) struck[changes[k].pitch] = false;
    i = j;
  }
  // A note is heard when a piece of the voice of its pitch overlaps it. The
  // pieces of one pitch never overlap, so one search in that pitch's pieces
  // finds the only one that can: the first that ends after the note starts.
  std::array<std::vector<std::pair<int64_t, int64_t>>, 128> of_pitch;
  for (const MelodyNote& v : voice) of_pitch[v.pitch].push_back({v.start, v.end});
  *hidden = 0;
  for (const MelodyNote& n : notes) {
    const auto& pieces = of_pitch[n.pitch];
    auto it = std::upper_bound(
        pieces.begin(), pieces.end(), n.start,
        [](int64_t t, const std::pair<int64_t, int64_t>& v) { return t < v.second; });
    if (it == pieces.end() || it->first >= n.end) ++*hidden;
  }
  return voice;
}

// A SPEED phase among the notes' tokens: this plus the speed as the code
// (a note's code is at most octave 6 x 16 + 12).
constexpr uint32_t kSpeedToken = 0x200;

// The most phases a melody may have unfolded (a few bytes each).
constexpr uint64_t kMaxRows = 1'000'000;

bool InPlayerRange(int pitch) { return pitch >= kLowestMidi && pitch <= kHighestMidi; }

std::string Plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Octaves(int k) {
  return Plural(static_cast<uint64_t>(std::abs(k)), "octave", "octaves") +
         (k > 0 ? " up" : " down");
}

}  // namespace

void PlayerNoteOfMidi(int midi, int* octave, int* note) {
  const PlayerNote& p = NoteOfMidi()[static_cast<size_t>(std::clamp(midi, 0, 127))];
  *octave = p.octave;
  *note = p.note;
}

namespace {

TuneText Make(Melody melody, const TuneSettings& settings, bool find_part) {
  TuneText out;
  // 1. The cut, and the notes that round to no tick.
  uint32_t cut_out = 0;
  uint32_t too_short = 0;
  if (settings.cut_tick >= 0) {
    melody.end = std::min(melody.end, settings.cut_tick);
  }
  std::vector<MelodyNote> kept;
  kept.reserve(melody.notes.size());
  for (MelodyNote n : melody.notes) {
    if (settings.cut_tick >= 0 && n.start >= settings.cut_tick) {
      ++cut_out;
      continue;
    }
    if (settings.cut_tick >= 0) n.end = std::min(n.end, settings.cut_tick);
    if (n.end <= n.start) {
      ++too_short;
      continue;
    }
    n.pitch = std::clamp(n.pitch, 0, 127);
    kept.push_back(n);
    melody.end = std::max(melody.end, n.end);
  }
  if (cut_out > 0) {
    out.notes.push_back("the tune is cut at " + std::to_string(settings.cut_tick) +
                        " ticks (--seconds): " + Plural(cut_out, "note", "notes") +
                        " after it left out");
  }
  if (too_short > 0) {
    out.warnings.push_back(Plural(too_short, "note", "notes") +
                           " shorter than half a timer tick left out");
  }
  if (kept.empty()) {
    out.error = "no notes to play";
    return out;
  }

  // 2. The voice.
  uint32_t hidden = 0;
  std::vector<MelodyNote> voice = PickVoice(kept, settings.lowest, &hidden);
  if (hidden > 0) {
    out.warnings.push_back(Plural(hidden, "note", "notes") + " of other voices left out (chords)");
  }
  out.header.push_back(std::string("voice: the ") + (settings.lowest ? "lowest" : "highest") +
                       " note at each moment, " + Plural(voice.size(), "note", "notes"));
  // A tone that follows one of its pitch with no rest between would go on
  // as one tone: the phases say a pitch and a length, never a new stroke. So
  // the earlier note gives its last tick to a rest, where it has two.
  uint32_t struck_again = 0, joined = 0;
  for (size_t i = 1; i < voice.size(); ++i) {
    MelodyNote& before = voice[i - 1];
    if (before.end != voice[i].start || before.pitch != voice[i].pitch) continue;
    if (settings.legato || before.end - before.start < 2) {
      ++joined;
    } else {
      --before.end;
      ++struck_again;
    }
  }
  if (struck_again > 0) {
    out.header.push_back("repeated notes: " + Plural(struck_again, "note", "notes") +
                         " struck again, the one before a tick shorter (--legato joins them)");
  }
  if (joined > 0) {
    out.header.push_back("repeated notes: " + Plural(joined, "note", "notes") +
                         " joined to the one before" +
                         (settings.legato ? " (--legato)" : " (one tick long: no tick to spare)"));
  }

  // 3. The pitch.
  int shift = settings.transpose;
  if (!settings.transpose_given) {
    int best_fit = -1;
    for (int k : {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7, 8, -8, 9, -9, 10, -10}) {
      int fit = 0;
      for (const MelodyNote& n : voice) fit += InPlayerRange(n.pitch + 12 * k) ? 1 : 0;
      if (fit > best_fit) {
        best_fit = fit;
        shift = 12 * k;
      }
    }
    if (shift != 0) {
      out.warnings.push_back("the tune is played " + Octaves(shift / 12) +
                             " to fit the player's octaves (--transpose chooses)");
    }
  }
  uint32_t moved = 0;
  for (MelodyNote& n : voice) {
    n.pitch += shift;
    if (!InPlayerRange(n.pitch)) {
      ++moved;
      while (n.pitch < kLowestMidi) n.pitch += 12;
      while (n.pitch > kHighestMidi) n.pitch -= 12;
    }
  }
  if (moved > 0) {
    out.warnings.push_back(Plural(moved, "note", "notes") +
                           " moved by octaves into 65-3951 Hz (the player's six octaves)");
  }
  if (shift != 0) {
    out.header.push_back("pitch: " + std::to_string(shift) + " semitones" +
                         (settings.transpose_given ? " (--transpose)" : " (whole octaves)"));
  }

  // 4. Phases of ticks: the notes and the pauses between them; the speed.
  struct Piece {
    int pitch;  // -1: a pause
    int64_t ticks;
    int64_t start;
  };
  std::vector<Piece> pieces;
  int64_t at = 0;
  for (const MelodyNote& n : voice) {
    if (n.start > at) pieces.push_back({-1, n.start - at, at});
    pieces.push_back({n.pitch, n.end - n.start, n.start});
    at = n.end;
  }
  if (melody.end > at) pieces.push_back({-1, melody.end - at, at});
  // A phase holds at most 65535 units of 6 ticks; past some millions of
  // phases no fold brings a tune into the table, and its rows would only
  // cost memory.
  uint64_t rows = 0;
  for (const Piece& p : pieces) rows += static_cast<uint64_t>(p.ticks / UINT16_MAX) + 1;
  if (rows > kMaxRows) {
    out.error = "the tune lasts " +
                std::to_string(static_cast<int64_t>(SecondsOfTick(melody.end))) +
                " s, far longer than the table can hold: take a part with --seconds S";
    return out;
  }
  // The speed of each stretch between two of the source's tempo changes
  // (one stretch when it has none): the slowest of the six whose ticks
  // divide every length that starts in it. A piece belongs to the stretch
  // it starts in; a SPEED phase stands where the speed changes.
  std::vector<int64_t> bounds;
  for (const int64_t t : melody.tempo_ticks) {
    if (t > 0 && t < melody.end && (bounds.empty() || t > bounds.back())) bounds.push_back(t);
  }
  std::vector<int> stretch_of(pieces.size());
  {
    size_t b = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
      while (b < bounds.size() && pieces[i].start >= bounds[b]) ++b;
      stretch_of[i] = static_cast<int>(b);
    }
  }
  // Each stretch's speeds that fail a length (a bit a speed), then the
  // slowest left.
  std::vector<unsigned> fails(bounds.size() + 1, 0);
  for (size_t i = 0; i < pieces.size(); ++i) {
    for (int sp = HYPERFAST + 1; sp <= HYPERSLOW; ++sp) {
      if (pieces[i].ticks % sp != 0) fails[static_cast<size_t>(stretch_of[i])] |= 1u << sp;
    }
  }
  std::vector<int> speeds(bounds.size() + 1, HYPERFAST);
  for (size_t k = 0; k < speeds.size(); ++k) {
    for (int sp = HYPERSLOW; sp > HYPERFAST; --sp) {
      if ((fails[k] & (1u << sp)) == 0) {
        speeds[k] = sp;
        break;
      }
    }
  }
  int changes = 0;
  for (size_t i = 1; i < pieces.size(); ++i) {
    changes += speeds[static_cast<size_t>(stretch_of[i])] !=
               speeds[static_cast<size_t>(stretch_of[i - 1])];
  }
  // A tempo that changes all the time (every bar of a MIDI file) would cost
  // a phase a change: then one speed divides every length of the tune.
  if (changes > 2 && static_cast<size_t>(changes) * 16 > pieces.size()) {
    unsigned all = 0;
    for (const unsigned f : fails) all |= f;
    int one = HYPERFAST;
    for (int sp = HYPERSLOW; sp > HYPERFAST; --sp) {
      if ((all & (1u << sp)) == 0) {
        one = sp;
        break;
      }
    }
    std::fill(speeds.begin(), speeds.end(), one);
    changes = 0;
  }
  const int speed = pieces.empty() ? HYPERSLOW : speeds[static_cast<size_t>(stretch_of[0])];
  if (changes > 0) {
    out.header.push_back("speed: " + Plural(static_cast<uint64_t>(changes), "change", "changes") +
                         " where the tune's tempo changes");
  }
  std::vector<uint64_t> tokens;
  tokens.reserve(pieces.size());
  uint32_t split = 0;
  int playing_speed = speed;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    const int piece_speed = speeds[static_cast<size_t>(stretch_of[i])];
    if (piece_speed != playing_speed) {
      tokens.push_back(static_cast<uint64_t>(kSpeedToken + piece_speed) << 32);
      playing_speed = piece_speed;
    }
    uint64_t code = 0;
    if (p.pitch >= 0) {
      int octave, note;
      PlayerNoteOfMidi(p.pitch, &octave, &note);
      code = static_cast<uint64_t>(octave * 16 + note);
    }
    // A length beyond a phase's 16 bits is cut into phases of the longest.
    int64_t units = p.ticks / piece_speed;
    if (units > UINT16_MAX && p.pitch >= 0) ++split;
    for (; units > 0; units -= std::min<int64_t>(units, UINT16_MAX)) {
      tokens.push_back(code << 32 | static_cast<uint64_t>(std::min<int64_t>(units, UINT16_MAX)));
    }
  }
  if (split > 0) {
    out.warnings.push_back(Plural(split, "note", "notes") +
                           " longer than 65535 units struck again after each 65535");
  }
  out.seconds = SecondsOfTick(melody.end);
  char line[128];
  std::snprintf(line, sizeof line, "time: %.1f s, every start and end on the nearest timer tick",
                out.seconds);
  out.header.push_back(line);

  // 5. The fold, and the table's limit. A SPEED phase first, ENDPLW last.
  const std::vector<FoldItem> folded = FoldRepeats(tokens);
  out.phases_unrolled = static_cast<uint32_t>(std::min<size_t>(tokens.size() + 2, UINT32_MAX));
  out.phases = static_cast<uint32_t>(std::min<size_t>(folded.size() + 2, UINT32_MAX));
  out.header.push_back("phases: " + std::to_string(out.phases) + " (" +
                       std::to_string(out.phases_unrolled) + " without REPEAT blocks)");
  if (out.phases > kMaxPhases && !find_part) {
    out.error = "more than 2000 phases";
    return out;
  }
  if (out.phases > kMaxPhases) {
    // The longest part of whole seconds that fits. A part costs what its
    // notes cost, so the search climbs from what fits unfolded, doubling,
    // then halves the last step: the fold of a part is no fraction of the
    // whole's.
    auto part_fits = [&](int64_t seconds) {
      TuneSettings part = settings;
      part.cut_tick = FirstTickFrom(static_cast<double>(seconds));
      return Make(melody, part, false).error.empty();
    };
    const auto whole = static_cast<int64_t>(out.seconds);
    int64_t fits = 0;
    int64_t fails = whole + 1;
    for (int64_t s = std::max<int64_t>(1, whole * kMaxPhases / out.phases_unrolled); s <= whole;
         s *= 2) {
      if (!part_fits(s)) {
        fails = s;
        break;
      }
      fits = s;
    }
    while (fails - fits > 1) {
      const int64_t mid = fits + (fails - fits) / 2;
      (part_fits(mid) ? fits : fails) = mid;
    }
    out.error = "the tune needs " + std::to_string(out.phases) +
                " phases, folded into REPEAT blocks (" + std::to_string(out.phases_unrolled) +
                " unrolled): more than the table's 2000; take a part with --seconds S" +
                (fits >= 1 ? " (--seconds " + std::to_string(fits) + " fits)" : std::string());
    return out;
  }
  std::string& s = out.statements;
  s.reserve(folded.size() * 8 + 32);
  s += Keyword(kSpeed);
  s += ' ';
  s += kSpeedNames[speed - HYPERFAST];
  s += '\n';
  int depth = 0;
  for (const FoldItem& item : folded) {
    if (item.kind == FoldItem::kEndRep) --depth;
    s.append(static_cast<size_t>(depth) * 2, ' ');
    switch (item.kind) {
      case FoldItem::kRepeat:
        s += Keyword(kRepeat);
        s += ' ' + std::to_string(item.value) + '\n';
        ++depth;
        break;
      case FoldItem::kEndRep:
        s += Keyword(kEndRep);
        s += '\n';
        break;
      case FoldItem::kToken: {
        const auto code = static_cast<uint32_t>(item.value >> 32);
        if (code >= kSpeedToken) {
          s += Keyword(kSpeed);
          s += ' ';
          s += kSpeedNames[code - kSpeedToken - HYPERFAST];
          s += '\n';
          break;
        }
        const std::string units = std::to_string(item.value & 0xFFFFFFFF);
        if (code == 0) {
          s += Keyword(kPause);
        } else {
          s += NoteName(static_cast<uint8_t>(code / 16), static_cast<uint8_t>(code % 16));
        }
        s += ' ' + units + '\n';
        break;
      }
    }
  }
  s += Keyword(kEndPlw);
  s += '\n';
  return out;
}

}  // namespace

TuneText MakeTuneText(Melody melody, const TuneSettings& settings) {
  return Make(std::move(melody), settings, true);
}
