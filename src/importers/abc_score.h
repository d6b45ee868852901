// The score an ABC reader builds before it plays it out: time counted
// exactly in fractions, the key signatures' tables, the items a voice's body
// becomes (sounds, tempo changes, repeat marks), and the repeats played out.
// The reader's own (importers/abc_reader.cc); its tests reach it too.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace abc {

using i128 = __int128;

inline i128 Gcd(i128 a, i128 b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    const i128 t = a % b;
    a = b;
    b = t;
  }
  return a == 0 ? 1 : a;
}

// An exact fraction (of a whole note, or of a second), kept reduced. A file
// may pile up denominators (tempi of many primes, tuplets, slashes) past
// what 128 bits hold: a fraction whose denominator would pass kMaxDen is
// taken to the nearest 2^-40 (a picosecond of the time), which no tick's
// rounding can notice.
struct Frac {
  i128 n = 0, d = 1;
};
constexpr i128 kMaxDen = i128{1} << 80;
constexpr i128 kFine = i128{1} << 40;
inline Frac Make(i128 n, i128 d) {
  if (d == 0) return {0, 1};  // no length: the readers refuse a divisor of 0 first
  if (d < 0) n = -n, d = -d;
  const i128 g = Gcd(n, d);
  return {n / g, d / g};
}
// The numerator of the fraction on the denominator kFine.
inline i128 FineNumerator(Frac f) {
  const long double v = static_cast<long double>(f.n) / static_cast<long double>(f.d);
  return static_cast<i128>(v * static_cast<long double>(kFine));
}
inline Frac operator+(Frac a, Frac b) {
  i128 x, y, z, d;
  if (!__builtin_mul_overflow(a.n, b.d, &x) && !__builtin_mul_overflow(b.n, a.d, &y) &&
      !__builtin_add_overflow(x, y, &z) && !__builtin_mul_overflow(a.d, b.d, &d)) {
    const Frac r = Make(z, d);
    if (r.d <= kMaxDen) return r;
  }
  return Make(FineNumerator(a) + FineNumerator(b), kFine);
}
inline Frac operator*(Frac a, Frac b) {
  i128 n, d;
  if (!__builtin_mul_overflow(a.n, b.n, &n) && !__builtin_mul_overflow(a.d, b.d, &d)) {
    const Frac r = Make(n, d);
    if (r.d <= kMaxDen) return r;
  }
  const long double v = static_cast<long double>(a.n) / static_cast<long double>(a.d) *
                        (static_cast<long double>(b.n) / static_cast<long double>(b.d));
  return Make(static_cast<i128>(v * static_cast<long double>(kFine)), kFine);
}
inline bool operator==(Frac a, Frac b) { return a.n == b.n && a.d == b.d; }

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The semitone of each letter above C, and its place in the order of
// sharps (F C G D A E B) that a key signature counts.
inline int LetterIndex(char lower) {
  static constexpr std::string_view kLetters = "cdefgab";
  const size_t i = kLetters.find(lower);
  return i == std::string_view::npos ? -1 : static_cast<int>(i);
}
constexpr std::array<int, 7> kSemitone = {0, 2, 4, 5, 7, 9, 11};
constexpr std::string_view kSharpOrder = "fcgdaeb";
// The fifths above C of each tonic letter (c d e f g a b).
constexpr std::array<int, 7> kTonicFifths = {0, 2, 4, -1, 1, 3, 5};

struct Mode {
  std::string_view name;  // its first three letters
  int fifths;             // from the major key of the same tonic
};
constexpr Mode kModes[] = {{"maj", 0},  {"ion", 0},  {"mix", -1}, {"dor", -2}, {"min", -3},
                           {"aeo", -3}, {"phr", -4}, {"loc", -5}, {"lyd", 1}};

// A line's text without its comment ("%" to the end; "\%" is a percent).
inline std::string_view Uncommented(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '%' && (i == 0 || line[i - 1] != '\\')) return line.substr(0, i);
  }
  return line;
}

inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A field line: a letter and a colon at the line's start ("K:G").
inline bool IsField(std::string_view line) {
  return line.size() >= 2 && line[1] == ':' &&
         ((line[0] >= 'A' && line[0] <= 'Z') || (line[0] >= 'a' && line[0] <= 'z'));
}

// What a voice's body becomes before it is played out: sounds of a length,
// and the repeat marks, all in seconds so a tempo change stays where it was
// made when a repeat plays it again.
struct Item {
  enum Kind : uint8_t { kSound, kRepeatStart, kRepeatEnd, kEnding, kTempo } kind = kSound;
  int pitch = -1;    // -1: a rest
  Frac length;       // seconds it sounds
  Frac advance;      // seconds to the next item's start (0 inside a chord)
  bool tie = false;  // tied to the next note of its pitch
  int ending = 0;    // kEnding: its number
};

inline Item Mark(Item::Kind kind, int ending) {
  Item item;
  item.kind = kind;
  item.ending = ending;
  return item;
}

struct Voice {
  std::string name;
  std::vector<Item> items;
  std::array<int, 7> key{};  // the key signature's semitones, by letter
  Frac unit{1, 8};
  std::map<int, int> bar_accidentals;  // by the natural note's MIDI number
  uint64_t notes = 0;
};

enum Passed : unsigned {
  kGrace = 1,
  kDecorations = 2,
  kLyrics = 4,
  kGuitarChords = 8,
  kOverlays = 16,
  kMicrotones = 32,
};

/// The repeats played out: each section once, then again without its first
/// ending, then on with the next.
std::vector<Item> Unrolled(const std::vector<Item>& items);

}  // namespace abc
