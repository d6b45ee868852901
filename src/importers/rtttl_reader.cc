#include "importers/rtttl_reader.h"

#include <cstdint>
#include <string>

#include "platform/pc/cp437.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
using platform::AsciiLower;

// The semitone of each letter above C; h is the German b.
int Semitone(char letter) {
  switch (letter) {
    case 'c':
      return 0;
    case 'd':
      return 2;
    case 'e':
      return 4;
    case 'f':
      return 5;
    case 'g':
      return 7;
    case 'a':
      return 9;
    case 'b':
    case 'h':
      return 11;
    default:
      return -1;
  }
}

bool ValidLength(int64_t d) { return d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 32; }

constexpr int kLowestOctave = 4, kHighestOctave = 7;
constexpr int64_t kMostBeats = 900;

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  MelodyRead Read() {
    size_t p = 0;
    if (text_.starts_with("\xEF\xBB\xBF")) p = 3;
    const size_t colon = text_.find(':', p);
    if (colon == std::string_view::npos) return Fail(text_.size(), "no ':' after the name");
    std::string_view name = text_.substr(p, colon - p);
    while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    const size_t second = text_.find(':', colon + 1);
    if (second == std::string_view::npos) {
      return Fail(text_.size(), "no ':' between the defaults and the notes");
    }
    if (!ReadDefaults(colon + 1, second)) return std::move(out_);
    if (!ReadNotes(second + 1)) return std::move(out_);
    out_.header.push_back("an RTTTL ringtone '" + std::string(name.substr(0, 60)) +
                          "': d=" + std::to_string(d_) + ", o=" + std::to_string(o_) +
                          ", b=" + std::to_string(b_));
    return std::move(out_);
  }

 private:
  MelodyRead Fail(size_t at, std::string what) {
    out_.error = ErrorAt(text_, at, std::move(what));
    return std::move(out_);
  }
  bool FailAt(size_t at, std::string what) {
    out_.error = ErrorAt(text_, at, std::move(what));
    return false;
  }
  void SkipBlanks(size_t* p, size_t end) const {
    while (*p < end && IsBlank(text_[*p])) ++*p;
  }
  // A number of at most 9 digits; -1 when there is none.
  int64_t Number(size_t* p, size_t end) const {
    int64_t v = -1;
    for (int digits = 0; *p < end && IsDigit(text_[*p]) && digits < 9; ++*p, ++digits) {
      v = (v < 0 ? 0 : v * 10) + (text_[*p] - '0');
    }
    return v;
  }

  bool ReadDefaults(size_t p, size_t end) {
    for (;;) {
      SkipBlanks(&p, end);
      if (p >= end) return true;
      const size_t key_at = p;
      const char key = AsciiLower(text_[p++]);
      SkipBlanks(&p, end);
      if (p >= end || text_[p] != '=') return FailAt(p, "a default is KEY=VALUE (d, o or b)");
      ++p;
      SkipBlanks(&p, end);
      const size_t value_at = p;
      // RTX's style is a letter (n, s or c).
      if (key == 's' && p < end && AsciiLower(text_[p]) >= 'a' && AsciiLower(text_[p]) <= 'z') ++p;
      const int64_t v = p > value_at ? 0 : Number(&p, end);
      if (v < 0)
        return FailAt(value_at, "a number is missing after '" + std::string(1, key) + "='");
      switch (key) {
        case 'd':
          if (!ValidLength(v))
            return FailAt(value_at,
                          "d=" + std::to_string(v) + " is no length 1, 2, 4, 8, 16 or 32");
          d_ = v;
          break;
        case 'o':
          if (v < kLowestOctave || v > kHighestOctave)
            return FailAt(value_at, "o=" + std::to_string(v) + " is outside the octaves 4..7");
          o_ = v;
          break;
        case 'b':
          if (v < 1 || v > kMostBeats)
            return FailAt(value_at, "b=" + std::to_string(v) + " is outside 1..900 beats a minute");
          b_ = v;
          break;
        case 'l':
        case 's':
          out_.warnings.push_back(std::string("the RTX key '") + key + "' is passed over");
          break;
        default:
          return FailAt(key_at,
                        "'" + std::string(1, text_[key_at]) + "' is no default (d, o or b)");
      }
      SkipBlanks(&p, end);
      if (p >= end) return true;
      if (text_[p] != ',') return FailAt(p, "',' or ':' expected after a default");
      ++p;
    }
  }

  bool ReadNotes(size_t p) {
    const size_t end = text_.size();
    // The time in units of 1 / (64 b) s: a note of length d lasts 240 * 64 / d,
    // or half as long again with a dot, always a whole number of them.
    __int128 at = 0;
    const __int128 den = 64 * static_cast<__int128>(b_);
    for (;;) {
      SkipBlanks(&p, end);
      if (p >= end) break;
      if (text_[p] == ',') {  // an empty note: passed over
        ++p;
        continue;
      }
      const size_t note_at = p;
      int64_t d = d_;
      if (IsDigit(text_[p])) {
        const size_t length_at = p;
        d = Number(&p, end);
        if (!ValidLength(d))
          return FailAt(length_at, std::to_string(d) + " is no length 1, 2, 4, 8, 16 or 32");
      }
      if (p >= end) return FailAt(p, "a note letter is missing");
      const char letter = AsciiLower(text_[p]);
      const bool pause = letter == 'p';
      int semitone = Semitone(letter);
      if (!pause && semitone < 0)
        return FailAt(
            p, "'" + std::string(1, text_[p]) + "' is no note (c d e f g a b h, p for a pause)");
      ++p;
      if (p < end && text_[p] == '#') {
        if (pause) return FailAt(p, "a pause has no sharp");
        ++semitone;
        ++p;
      }
      bool dotted = false;
      if (p < end && text_[p] == '.') {
        dotted = true;
        ++p;
      }
      int64_t octave = o_;
      if (p < end && IsDigit(text_[p])) {
        const size_t octave_at = p;
        octave = Number(&p, end);
        if (octave < kLowestOctave || octave > kHighestOctave)
          return FailAt(octave_at, "octave " + std::to_string(octave) + " is outside 4..7");
      }
      if (p < end && text_[p] == '.') {
        if (dotted) return FailAt(p, "a note has one dot at most");
        dotted = true;
        ++p;
      }
      SkipBlanks(&p, end);
      if (p < end && text_[p] != ',')
        return FailAt(p, "',' expected after the note at column " +
                             std::to_string(ErrorAt(text_, note_at, "").column));
      if (p < end) ++p;
      const __int128 length = dotted ? 240 * 96 / d : 240 * 64 / d;
      if (!pause) {
        const int pitch = static_cast<int>(12 * (octave + 1)) + semitone;  // a4 = 69
        out_.melody.notes.push_back({TickNearest(at, den), TickNearest(at + length, den), pitch});
      }
      at += length;
      if (out_.melody.notes.size() > kMostNotes)
        return FailAt(note_at, "more than a million notes");
    }
    out_.melody.end = TickNearest(at, den);
    return true;
  }

  static constexpr size_t kMostNotes = 1'000'000;
  std::string_view text_;
  MelodyRead out_;
  int64_t d_ = 4, o_ = 6, b_ = 63;  // the standard's defaults
};

}  // namespace

bool LooksLikeRtttl(std::string_view text) {
  size_t p = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  const size_t colon = text.find(':', p);
  if (colon == std::string_view::npos || colon - p > 200) return false;
  for (size_t i = p; i < colon; ++i) {
    if (text[i] == '\n' || text[i] == '\r') return false;
  }
  const size_t second = text.find(':', colon + 1);
  if (second == std::string_view::npos) return false;
  // The defaults: keys, '=', digits, commas and blanks only, at least one key.
  bool key = false;
  for (size_t i = colon + 1; i < second; ++i) {
    const char c = AsciiLower(text[i]);
    if (c == 'd' || c == 'o' || c == 'b' || c == 'l' || c == 's') {
      key = true;
    } else if (!(IsDigit(c) || c == '=' || c == ',' || IsBlank(c))) {
      return false;
    }
  }
  return key || second == colon + 1;
}

MelodyRead ReadRtttl(std::string_view text) { return Reader(text).Read(); }
