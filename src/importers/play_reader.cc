#include "importers/play_reader.h"

#include <cstdint>
#include <string>

#include "platform/pc/cp437.h"
#include "toolkit/text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
using platform::AsciiUpper;
bool IsNameChar(char c) {
  c = AsciiUpper(c);
  return (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '$' || c == '.';
}

// The semitone above C of the letters A..G.
constexpr int kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

constexpr size_t kMostNotes = 1'000'000;
constexpr const char* kTooManyNotes = "more than a million notes";

// The player's state, which runs on from one PLAY string to the next.
class PlayMachine {
 public:
  explicit PlayMachine(MelodyRead* out, std::string_view file) : out_(out), file_(file) {}

  // Plays the string that lies at [begin, end) of the file; false at an error.
  bool Play(size_t begin, size_t end) {
    p_ = begin;
    end_ = end;
    while (p_ < end_) {
      const size_t at = p_;
      const char c = AsciiUpper(file_[p_++]);
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
      if (c >= 'A' && c <= 'G') {
        int pitch = 12 * octave_ + 24 + kLetterSemitone[c - 'A'];
        if (p_ < end_ && (file_[p_] == '#' || file_[p_] == '+')) {
          ++pitch;
          ++p_;
        } else if (p_ < end_ && file_[p_] == '-') {
          --pitch;
          ++p_;
        }
        int64_t length = length_;
        if (p_ < end_ && IsDigit(file_[p_]) && !Number(1, 64, "a note's length", &length))
          return false;
        Sound(pitch, length);
        if (TooManyNotes()) return Fail(at, kTooManyNotes);
        continue;
      }
      int64_t n = 0;
      switch (c) {
        case 'O':
          if (!Number(0, 6, "O (the octave)", &n, at)) return false;
          octave_ = static_cast<int>(n);
          break;
        case '<':
          if (octave_ > 0) --octave_;
          break;
        case '>':
          if (octave_ < 6) ++octave_;
          break;
        case 'L':
          if (!Number(1, 64, "L (the length)", &n, at)) return false;
          length_ = n;
          break;
        case 'T':
          if (!Number(32, 255, "T (the tempo)", &n, at)) return false;
          if (n != tempo_) out_->melody.tempo_ticks.push_back(TickNearestSeconds(time_));
          tempo_ = n;
          break;
        case 'N':
          if (!Number(0, 84, "N (the note)", &n, at)) return false;
          if (n == 0) {
            Rest(length_);
          } else {
            Sound(static_cast<int>(n) + 23, length_);  // N 1 is octave 0's C
          }
          break;
        case 'P':
          if (!Number(1, 64, "P (the pause)", &n, at)) return false;
          Rest(n);
          break;
        case 'M': {
          const char m = p_ < end_ ? AsciiUpper(file_[p_]) : '\0';
          if (m == 'N') {
            eighths_ = 7;
          } else if (m == 'L') {
            eighths_ = 8;
          } else if (m == 'S') {
            eighths_ = 6;
          } else if (m != 'F' && m != 'B') {
            return Fail(at, "M must be followed by N, L, S, F or B");
          }
          ++p_;
          break;
        }
        case 'X':
          return Fail(at, "X (a substring by its address) cannot be played from a file");
        default:
          return Fail(at, "'" + std::string(1, file_[at]) + "' is no PLAY command");
      }
      if (TooManyNotes()) return Fail(at, kTooManyNotes);
    }
    return true;
  }

  // Checked after every command that sounds (a note letter, N), so memory
  // stays bounded whatever the file holds.
  bool TooManyNotes() const { return out_->melody.notes.size() > kMostNotes; }

  void Finish() { out_->melody.end = TickNearestSeconds(time_); }

  bool Fail(size_t at, std::string what) {
    out_->error = ErrorAt(file_, at, std::move(what));
    return false;
  }

 private:
  // A number in lo..hi at p_; the command (at `at`) needs one.
  bool Number(int64_t lo, int64_t hi, const char* what, int64_t* v, size_t at = SIZE_MAX) {
    const size_t start = p_;
    int64_t n = 0;
    int digits = 0;
    while (p_ < end_ && IsDigit(file_[p_])) {
      if (digits < 9) n = n * 10 + (file_[p_] - '0');
      ++digits;
      ++p_;
    }
    if (digits == 0) {
      return Fail(at == SIZE_MAX ? start : at, std::string(what) + " needs a number " +
                                                   std::to_string(lo) + ".." + std::to_string(hi));
    }
    if (n < lo || n > hi || digits > 9) {
      return Fail(start, std::string(what) + " " + CutForMessage(file_.substr(start, p_ - start)) +
                             " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    }
    *v = n;
    return true;
  }
  // The seconds of a 1/n note with the dots that follow it.
  long double Seconds(int64_t n) {
    long double s = 240.0L / (static_cast<long double>(tempo_) * static_cast<long double>(n));
    long double dot = s;
    while (p_ < end_ && file_[p_] == '.') {
      dot /= 2;
      s += dot;
      ++p_;
    }
    return s;
  }
  void Sound(int pitch, int64_t n) {
    const long double length = Seconds(n);
    if (pitch >= 0 && pitch <= 127) {
      out_->melody.notes.push_back(
          {TickNearestSeconds(time_), TickNearestSeconds(time_ + length * eighths_ / 8), pitch});
    }
    time_ += length;
  }
  void Rest(int64_t n) { time_ += Seconds(n); }

  MelodyRead* out_;
  std::string_view file_;
  size_t p_ = 0, end_ = 0;
  int octave_ = 4;
  int64_t length_ = 4;
  int64_t tempo_ = 120;
  int eighths_ = 7;  // MN: 7/8 of a note sounds
  long double time_ = 0;
};

// The PLAY keyword at i of the line, as a word of its own.
bool PlayAt(std::string_view line, size_t i) {
  if (line.size() - i < 4) return false;
  for (int k = 0; k < 4; ++k) {
    if (AsciiUpper(line[i + k]) != "PLAY"[k]) return false;
  }
  const bool before = i == 0 || !IsNameChar(line[i - 1]);
  const bool after = i + 4 >= line.size() || !(IsNameChar(line[i + 4]) && line[i + 4] != '.');
  return before && after;
}

// The PLAY statements of one line: each literal's bounds in the file. A REM
// or ' outside a string ends the line's code.
template <class F>
void ForEachPlayLiteral(std::string_view file, size_t line_start, std::string_view line,
                        uint32_t* statements_without, F&& on_literal) {
  bool in_play = false;
  bool literal = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      const size_t begin = i + 1;
      size_t close = line.find('"', begin);
      if (close == std::string_view::npos)
        close = line.size();  // BASIC closes it at the line's end
      if (in_play) {
        literal = true;
        on_literal(line_start + begin, line_start + close);
      }
      i = close;
      continue;
    }
    if (c == '\'') break;
    if (c == ':') {
      if (in_play && !literal) ++*statements_without;
      in_play = false;
      continue;
    }
    if (AsciiUpper(c) == 'R' && line.size() - i >= 3 && AsciiUpper(line[i + 1]) == 'E' &&
        AsciiUpper(line[i + 2]) == 'M' && (i == 0 || !IsNameChar(line[i - 1]))) {
      break;
    }
    if (PlayAt(line, i)) {
      if (in_play && !literal) ++*statements_without;
      in_play = true;
      literal = false;
      i += 3;
    }
  }
  if (in_play && !literal) ++*statements_without;
  (void)file;
}

template <class F>
void ForEachLine(std::string_view text, F&& on_line) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!on_line(start, line)) return;
    start = end + 1;
  }
}

}  // namespace

bool LooksLikeBasicPlay(std::string_view text) {
  bool found = false;
  uint32_t without = 0;
  ForEachLine(text, [&](size_t start, std::string_view line) {
    ForEachPlayLiteral(text, start, line, &without, [&](size_t, size_t) { found = true; });
    return !found;
  });
  return found;
}

MelodyRead ReadPlayString(std::string_view text) {
  MelodyRead out;
  PlayMachine machine(&out, text);
  size_t begin = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (!machine.Play(begin, text.size())) return out;
  machine.Finish();
  out.header.push_back("a BASIC PLAY string");
  return out;
}

MelodyRead ReadBasicPlay(std::string_view text) {
  MelodyRead out;
  PlayMachine machine(&out, text);
  uint32_t without = 0;
  uint32_t literals = 0;
  bool ok = true;
  ForEachLine(text, [&](size_t start, std::string_view line) {
    ForEachPlayLiteral(text, start, line, &without, [&](size_t begin, size_t end) {
      if (ok) ok = machine.Play(begin, end);
      ++literals;
    });
    return ok;
  });
  if (!ok) return out;
  if (literals == 0) {
    out.error = {0, 0, "the program has no PLAY statement with a string"};
    return out;
  }
  machine.Finish();
  if (without > 0) {
    out.warnings.push_back(std::to_string(without) + " PLAY statement" + (without == 1 ? "" : "s") +
                           " without a string literal passed over");
  }
  out.header.push_back("the " + std::to_string(literals) + " PLAY string" +
                       (literals == 1 ? "" : "s") + " of a BASIC program");
  return out;
}
