#include "importers/abc_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "importers/abc_score.h"

namespace {

using namespace abc;

class Reader {
 public:
  Reader(std::string_view text, const AbcChoice& choice) : text_(text), choice_(choice) {}

  MelodyRead Read() {
    // The lines, each with its offset in the text.
    std::vector<std::pair<size_t, std::string_view>> lines;
    for (size_t at = 0; at <= text_.size();) {
      size_t end = text_.find('\n', at);
      if (end == std::string_view::npos) end = text_.size();
      lines.push_back({at, text_.substr(at, end - at)});
      at = end + 1;
    }
    // The tune: from its X: line to a blank line or the next X:.
    size_t first = lines.size();
    std::vector<std::string> numbers;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string_view line = Trim(lines[i].second);
      if (!line.starts_with("X:")) continue;
      const std::string number(Trim(line.substr(2)));
      numbers.push_back(number);
      if (first == lines.size() && (choice_.tune == 0 || number == std::to_string(choice_.tune))) {
        first = i;
      }
    }
    if (first == lines.size()) {
      if (choice_.tune == 0) return Fail(0, "no tune: an ABC tune begins with an X: line");
      std::string all;
      for (const std::string& n : numbers) all += (all.empty() ? "" : ", ") + n;
      return Fail(0, "--tune " + std::to_string(choice_.tune) + ": the file's tunes are X: " + all);
    }
    number_ = numbers.empty() ? "" : std::string(Trim(Trim(lines[first].second).substr(2)));
    bool in_body = false;
    for (size_t i = first; i < lines.size(); ++i) {
      const auto [at, raw] = lines[i];
      std::string_view line = Trim(raw);
      if (i > first && line.starts_with("X:")) break;
      if (line.empty()) {
        if (in_body) break;
        continue;
      }
      if (line.starts_with("%%")) {
        Directive(line.substr(2));
        continue;
      }
      line = Trim(Uncommented(line));
      if (line.empty()) continue;
      if (IsField(line)) {
        if (!Field(line[0], Trim(line.substr(2)),
                   at + static_cast<size_t>(line.data() - raw.data()), &in_body)) {
          return std::move(out_);
        }
        continue;
      }
      if (!in_body) return Fail(at, "the notes begin before the K: line that ends the header");
      if (!Body(line, at + static_cast<size_t>(line.data() - raw.data()))) return std::move(out_);
    }
    if (!in_body) return Fail(text_.size(), "no K: line: the tune's header never ends");
    return Play();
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

  void Directive(std::string_view d) {
    // %%MIDI ratio A B: broken rhythm as A to B.
    d = Trim(d);
    if (!d.starts_with("MIDI")) return;
    d = Trim(d.substr(4));
    if (!d.starts_with("ratio")) return;
    d = Trim(d.substr(5));
    size_t p = 0;
    const int64_t a = Number(d, &p);
    while (p < d.size() && IsBlank(d[p])) ++p;
    const int64_t b = Number(d, &p);
    if (a > 0 && b > 0) ratio_ = {a, b};
  }

  static int64_t Number(std::string_view s, size_t* p) {
    int64_t v = 0;
    bool any = false;
    while (*p < s.size() && IsDigit(s[*p]) && v < 100000000) {
      v = v * 10 + (s[(*p)++] - '0');
      any = true;
    }
    return any ? v : -1;
  }

  Voice& Current() {
    auto it = voice_index_.find(current_);
    if (it == voice_index_.end()) {
      Voice v;
      v.name = current_;
      v.key = key_;
      v.unit = Unit();
      voices_.push_back(std::move(v));
      it = voice_index_.emplace(current_, voices_.size() - 1).first;
    }
    return voices_[it->second];
  }

  // The unit length: L: when given, else by the metre.
  Frac Unit() const {
    if (unit_given_) return unit_;
    return meter_.n * 4 < meter_.d * 3 ? Frac{1, 16} : Frac{1, 8};
  }

  // A fraction "A/B", "A" or "C" (the unit); false when none.
  static bool ParseFraction(std::string_view s, Frac* f) {
    size_t p = 0;
    const int64_t n = Number(s, &p);
    if (n <= 0) return false;
    int64_t d = 1;
    if (p < s.size() && s[p] == '/') {
      ++p;
      d = Number(s, &p);
      if (d <= 0) return false;
    }
    if (p != s.size()) return false;
    *f = Make(n, d);
    return true;
  }

  bool Field(char name, std::string_view value, size_t at, bool* in_body) {
    switch (name) {
      case 'T':
        if (title_.empty()) title_ = value.substr(0, 60);
        return true;
      case 'L': {
        Frac f;
        if (!ParseFraction(value, &f)) return FailAt(at, "L: needs a length such as 1/8");
        unit_ = f;
        unit_given_ = true;
        if (*in_body) Current().unit = f;
        return true;
      }
      case 'M':
        if (value == "C") {
          meter_ = {4, 4};
        } else if (value == "C|") {
          meter_ = {2, 2};
        } else if (value != "none") {
          // M:2+3/8 counts the added beats.
          const size_t slash = value.find('/');
          if (slash == std::string_view::npos) return FailAt(at, "M: needs a metre such as 3/4");
          int64_t top = 0;
          size_t p = 0;
          const std::string_view beats = value.substr(0, slash);
          while (p < beats.size()) {
            const int64_t v = Number(beats, &p);
            if (v <= 0) return FailAt(at, "M: needs a metre such as 3/4");
            top += v;
            while (p < beats.size() && (beats[p] == '+' || IsBlank(beats[p]))) ++p;
          }
          size_t q = slash + 1;
          const int64_t bottom = Number(value, &q);
          if (top <= 0 || bottom <= 0) return FailAt(at, "M: needs a metre such as 3/4");
          meter_ = Make(top, bottom);
        }
        return true;
      case 'Q':
        return Tempo(value, at);
      case 'K':
        if (!Key(value, at)) return false;
        if (*in_body) {
          Current().key = key_;
        } else {
          // The header ends: the voices it names, in their order, and the
          // first of them plays the notes before any V: line.
          *in_body = true;
          in_body_ = true;
          for (const std::string& name : declared_) {
            current_ = name;
            Current();
          }
          current_ = declared_.empty() ? std::string() : declared_.front();
        }
        return true;
      case 'V': {
        size_t end = 0;
        while (end < value.size() && !IsBlank(value[end])) ++end;
        current_ = std::string(value.substr(0, end));
        if (*in_body) {
          Current();
        } else if (std::find(declared_.begin(), declared_.end(), current_) == declared_.end()) {
          declared_.push_back(current_);
        }
        return true;
      }
      case 'w':
      case 'W':
        passed_ |= kLyrics;
        return true;
      default:
        return true;  // titles, composers, notes, sources: nothing to play
    }
  }

  bool Tempo(std::string_view value, size_t at) {
    // Quoted words ("Allegro") say nothing the time needs.
    std::string plain;
    bool quoted = false;
    for (char c : value) {
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted) {
        plain += c;
      }
    }
    std::string_view v = Trim(plain);
    if (v.empty()) return true;
    const size_t eq = v.find('=');
    Frac beat = Unit();
    std::string_view bpm_text = v;
    if (eq != std::string_view::npos) {
      beat = {0, 1};
      std::string_view beats = Trim(v.substr(0, eq));
      bpm_text = Trim(v.substr(eq + 1));
      while (!beats.empty()) {
        size_t end = 0;
        while (end < beats.size() && !IsBlank(beats[end])) ++end;
        Frac f;
        if (beats.substr(0, end) == "C") {
          f = Unit();
        } else if (!ParseFraction(beats.substr(0, end), &f)) {
          return FailAt(at, "Q: needs a tempo such as 1/4=120");
        }
        beat = beat + f;
        beats = Trim(beats.substr(end));
      }
    }
    size_t p = 0;
    const int64_t bpm = Number(bpm_text, &p);
    if (bpm <= 0 || p != bpm_text.size()) return FailAt(at, "Q: needs a tempo such as 1/4=120");
    // Seconds a whole note: 60 / (bpm x beat). In the body a change is
    // marked where it stands, for the speed to change there.
    const Frac whole = Make(60 * beat.d, bpm * beat.n);
    if (in_body_ && !(whole == whole_seconds_)) Current().items.push_back(Mark(Item::kTempo, 0));
    whole_seconds_ = whole;
    return true;
  }

  bool Key(std::string_view value, size_t at) {
    std::string_view v = Trim(value);
    std::array<int, 7> key{};
    size_t p = 0;
    if (v.starts_with("none") || v.starts_with("HP") || v.starts_with("Hp")) {
      p = v.starts_with("none") ? 4 : 2;
    } else if (!v.empty() && v[0] >= 'A' && v[0] <= 'G') {
      int fifths = kTonicFifths[static_cast<size_t>(LetterIndex(static_cast<char>(v[0] + 32)))];
      p = 1;
      if (p < v.size() && v[p] == '#')
        fifths += 7, ++p;
      else if (p < v.size() && v[p] == 'b')
        fifths -= 7, ++p;
      while (p < v.size() && IsBlank(v[p])) ++p;
      // The mode: "m" alone is minor; a word by its first three letters.
      size_t end = p;
      while (end < v.size() &&
             ((v[end] >= 'a' && v[end] <= 'z') || (v[end] >= 'A' && v[end] <= 'Z')))
        ++end;
      std::string word;
      for (size_t i = p; i < end; ++i) word += static_cast<char>(v[i] | 0x20);
      if (!word.empty() && end < v.size() && v[end] == '=') {
        end = p;  // clef=..., a setting and no mode
      } else if (word == "m") {
        fifths -= 3;
      } else if (!word.empty()) {
        bool found = false;
        for (const Mode& m : kModes) {
          if (word.size() >= 3 && word.compare(0, 3, m.name) == 0) {
            fifths += m.fifths;
            found = true;
          }
        }
        if (!found) end = p;  // not a mode: what follows is read as settings
      }
      p = end;
      for (int i = 0; i < std::min(fifths, 7); ++i) {
        key[static_cast<size_t>(LetterIndex(kSharpOrder[static_cast<size_t>(i)]))] = 1;
      }
      for (int i = 0; i < std::min(-fifths, 7); ++i) {
        key[static_cast<size_t>(LetterIndex(kSharpOrder[static_cast<size_t>(6 - i)]))] = -1;
      }
    } else if (!v.empty() && v[0] != '^' && v[0] != '_' && v[0] != '=' &&
               v.find('=') == std::string_view::npos) {
      return FailAt(at, "K: needs a key such as G, Am, D dorian or none");
    } else if (v.find('=') != std::string_view::npos && v[0] != '^' && v[0] != '_' && v[0] != '=') {
      return true;  // K:clef=bass and the like: the key stays
    }
    // Accidentals added: K:D =c ^g, K:C^f^c (none but those after "exp").
    // Settings (clef=, middle=) are passed.
    while (p < v.size()) {
      if (IsBlank(v[p])) {
        ++p;
      } else if (v[p] == '^' || v[p] == '_' || v[p] == '=') {
        const int shift = v[p] == '^' ? 1 : v[p] == '_' ? -1 : 0;
        ++p;
        const bool twice = shift != 0 && p < v.size() && v[p] == v[p - 1];
        if (twice) ++p;
        const int letter = p < v.size() ? LetterIndex(static_cast<char>(v[p] | 0x20)) : -1;
        if (letter >= 0) {
          key[static_cast<size_t>(letter)] = twice ? 2 * shift : shift;
          ++p;
        }
      } else {
        size_t end = p;
        while (end < v.size() && !IsBlank(v[end])) ++end;
        if (v.substr(p, end - p) == "exp") key = {};
        p = end;
      }
    }
    key_ = key;
    return true;
  }

  // An item of sound in the current voice, with the tuplet and broken
  // rhythm on it.
  void Sound(Voice& voice, int pitch, Frac whole_notes, bool in_chord) {
    Item item;
    item.pitch = pitch;
    item.length = whole_notes * whole_seconds_;
    item.advance = in_chord ? Frac{0, 1} : item.length;
    voice.items.push_back(item);
    if (pitch >= 0) ++voice.notes;
  }

  // The factor on the next note: the tuplet's and the broken rhythm's.
  Frac NextFactor() {
    Frac f{1, 1};
    if (tuplet_left_ > 0) f = f * tuplet_;
    if (broken_next_.n != 0) f = f * broken_next_;
    return f;
  }
  void NoteDone() {
    if (tuplet_left_ > 0) --tuplet_left_;
    broken_next_ = {0, 1};
  }

  // A length after a note: digits, then slashes (each alone halves). A
  // divisor of 0, or one past 2^20 (a millionth of the unit), is no length.
  Frac Length(std::string_view line, size_t* p) {
    int64_t n = 1;
    if (*p < line.size() && IsDigit(line[*p])) n = Number(line, p);
    i128 d = 1;
    while (*p < line.size() && line[*p] == '/') {
      ++*p;
      if (*p < line.size() && IsDigit(line[*p])) {
        d *= Number(line, p);
      } else {
        d *= 2;
      }
      if (d == 0 || d > (1 << 20)) {
        bad_length_ = bad_length_ == SIZE_MAX ? *p : bad_length_;
        d = 1;
      }
    }
    return Make(n, d);
  }

  // A pitch: [accidental] letter [octave marks]; -2 when none is there.
  int Pitch(Voice& voice, std::string_view line, size_t* p) {
    size_t q = *p;
    int shift = 0;
    bool explicit_accidental = false;
    if (q < line.size() && (line[q] == '^' || line[q] == '_' || line[q] == '=')) {
      explicit_accidental = true;
      shift = line[q] == '^' ? 1 : line[q] == '_' ? -1 : 0;
      ++q;
      if (shift != 0 && q < line.size() && line[q] == line[q - 1]) {
        shift *= 2, ++q;
      } else if (shift != 0 && q < line.size() && (IsDigit(line[q]) || line[q] == '/')) {
        // A microtone (^/ a quarter tone, _3/4): the nearest semitone, a
        // half one away from the note.
        const Frac f = Length(line, &q);
        const i128 semitones = (2 * f.n + f.d) / (2 * f.d);
        shift *= static_cast<int>(semitones);
        passed_ |= kMicrotones;
      }
    }
    if (q >= line.size()) return -2;
    const char c = line[q];
    const bool upper = c >= 'A' && c <= 'G';
    const bool lower = c >= 'a' && c <= 'g';
    if (!upper && !lower) return -2;
    ++q;
    const int letter = LetterIndex(static_cast<char>(c | 0x20));
    int natural = (upper ? 60 : 72) + kSemitone[static_cast<size_t>(letter)];
    while (q < line.size() && (line[q] == '\'' || line[q] == ',')) {
      natural += line[q] == '\'' ? 12 : -12;
      ++q;
    }
    *p = q;
    if (explicit_accidental) voice.bar_accidentals[natural] = shift;
    const auto it = voice.bar_accidentals.find(natural);
    const int alter =
        it != voice.bar_accidentals.end() ? it->second : voice.key[static_cast<size_t>(letter)];
    return natural + alter;
  }

  // A bar line: its repeat marks and the ending that follows it.
  void Bar(Voice& voice, std::string_view line, size_t* p) {
    size_t q = *p;
    size_t colons_before = 0;
    while (q < line.size() && line[q] == ':') ++colons_before, ++q;
    bool bars = false;
    while (q < line.size() && (line[q] == '|' || line[q] == ']' || (line[q] == '[' && bars))) {
      if (line[q] == '[' && !(q + 1 < line.size() && line[q + 1] == '|')) break;
      bars = true;
      ++q;
    }
    size_t colons_after = 0;
    while (q < line.size() && line[q] == ':') ++colons_after, ++q;
    if (!bars) {
      // "::" ends a repeat and starts one; a lone ":" is no bar at all.
      if (colons_before < 2) {
        *p = q;
        return;
      }
      colons_after = 1;
    }
    voice.bar_accidentals.clear();
    if (colons_before > 0) voice.items.push_back(Mark(Item::kRepeatEnd, 0));
    if (colons_after > 0) voice.items.push_back(Mark(Item::kRepeatStart, 0));
    if (q < line.size() && IsDigit(line[q])) {
      voice.items.push_back(Mark(Item::kEnding, static_cast<int>(Number(line, &q))));
      while (q < line.size() && (line[q] == ',' || line[q] == '-' || IsDigit(line[q]))) ++q;
    }
    *p = q;
  }

  bool Body(std::string_view line, size_t at) {
    if (!BodyNotes(line, at)) return false;
    if (bad_length_ != SIZE_MAX) {
      return FailAt(at + bad_length_, "a length divides by 0 or by more than 2^20");
    }
    return true;
  }

  bool BodyNotes(std::string_view line, size_t at) {
    Voice* voice = &Current();
    size_t p = 0;
    auto skip_to = [&](char close, unsigned kind) {
      const size_t end = line.find(close, p + 1);
      passed_ |= kind;
      p = end == std::string_view::npos ? line.size() : end + 1;
    };
    while (p < line.size()) {
      const char c = line[p];
      if (IsBlank(c) || c == '`' || c == 'y' || c == '$' || c == '\\' || c == ')' || c == '\r') {
        ++p;
      } else if (c == '"') {
        skip_to('"', kGuitarChords);
      } else if (c == '!' || c == '+') {
        skip_to(c, kDecorations);
      } else if (c == '{') {
        skip_to('}', kGrace);
      } else if (c == '.' || c == '~' ||
                 (c >= 'H' && c <= 'W' && c != 'K' && c != 'Q' && c != 'N' && c != 'R' &&
                  c != 'V') ||
                 c == 'u' || c == 'v') {
        passed_ |= kDecorations;
        ++p;
      } else if (c == '&') {
        passed_ |= kOverlays;
        const size_t bar = line.find('|', p);
        p = bar == std::string_view::npos ? line.size() : bar;
      } else if (c == '(') {
        ++p;
        if (p < line.size() && IsDigit(line[p])) {
          const int64_t n = Number(line, &p);
          int64_t q = 0, r = n;
          if (p < line.size() && line[p] == ':') {
            ++p;
            q = Number(line, &p);
            if (p < line.size() && line[p] == ':') {
              ++p;
              r = Number(line, &p);
            }
          }
          if (n < 2 || n > 9) return FailAt(at + p, "a tuplet is (2 to (9");
          if (q <= 0) {
            const bool compound = meter_.d >= 8 && meter_.n % 3 == 0 && meter_.n > 3;
            q = n == 3 || n == 6 ? 2 : n == 2 || n == 4 || n == 8 ? 3 : compound ? 3 : 2;
          }
          if (r <= 0) r = n;
          tuplet_ = Make(q, n);
          tuplet_left_ = static_cast<int>(r);
        }
      } else if (c == '[' && p + 2 < line.size() && IsField(line.substr(p + 1, 2))) {
        const size_t end = line.find(']', p);
        if (end == std::string_view::npos) return FailAt(at + p, "an inline field has no ']'");
        bool in_body = true;
        if (!Field(line[p + 1], Trim(line.substr(p + 3, end - p - 3)), at + p, &in_body)) {
          return false;
        }
        voice = &Current();
        p = end + 1;
      } else if (c == '[' && p + 1 < line.size() && IsDigit(line[p + 1])) {
        ++p;
        voice->items.push_back(Mark(Item::kEnding, static_cast<int>(Number(line, &p))));
        while (p < line.size() && (line[p] == ',' || line[p] == '-' || IsDigit(line[p]))) ++p;
      } else if (c == '|' || c == ':' || (c == '[' && p + 1 < line.size() && line[p + 1] == '|')) {
        if (c == '[') ++p;
        Bar(*voice, line, &p);
      } else if (c == '-') {
        // A tie: every note of the last note or chord goes on.
        for (size_t i = last_group_; i < voice->items.size(); ++i) voice->items[i].tie = true;
        ++p;
      } else if (c == '>' || c == '<') {
        int n = 0;
        while (p < line.size() && line[p] == c) ++n, ++p;
        // The first gets 2a / (a + b) of its length, the next 2b / (a + b);
        // a doubled mark 7/4 and 1/4, a tripled one 15/8 and 1/8.
        Frac longer = Make(2 * ratio_.first, ratio_.first + ratio_.second);
        Frac shorter = Make(2 * ratio_.second, ratio_.first + ratio_.second);
        if (n >= 2) {
          const i128 two = i128{1} << std::min(n, 3);
          longer = Make(2 * two - 1, two);
          shorter = Make(1, two);
        }
        const Frac first = c == '>' ? longer : shorter;
        for (size_t i = last_group_; i < voice->items.size(); ++i) {
          voice->items[i].length = voice->items[i].length * first;
          voice->items[i].advance = voice->items[i].advance * first;
        }
        broken_next_ = c == '>' ? shorter : longer;
      } else if (c == '[') {
        // A chord: every note, each its own length; the chord lasts its
        // first note's.
        const size_t group = voice->items.size();
        ++p;
        const Frac factor = NextFactor();
        Frac first_length{0, 1};
        while (p < line.size() && line[p] != ']') {
          if (IsBlank(line[p])) {
            ++p;
            continue;
          }
          const int pitch = Pitch(*voice, line, &p);
          if (pitch == -2) return FailAt(at + p, "a chord holds notes only");
          const Frac length = Length(line, &p) * voice->unit * factor;
          if (first_length.n == 0) first_length = length;
          Sound(*voice, pitch, length, true);
          if (p < line.size() && line[p] == '-') {
            voice->items.back().tie = true;
            ++p;
          }
        }
        if (p >= line.size()) return FailAt(at + p, "a chord has no ']'");
        ++p;
        const Frac after = Length(line, &p);
        if (voice->items.size() == group) return FailAt(at + p, "a chord of no notes");
        for (size_t i = group; i < voice->items.size(); ++i) {
          voice->items[i].length = voice->items[i].length * after;
        }
        voice->items.back().advance = first_length * after * whole_seconds_;
        last_group_ = group;
        NoteDone();
      } else if (c == 'z' || c == 'x' || c == 'Z' || c == 'X') {
        ++p;
        const Frac length = c == 'z' || c == 'x' ? Length(line, &p) * voice->unit * NextFactor()
                                                 : Length(line, &p) * meter_;
        last_group_ = voice->items.size();
        Sound(*voice, -1, length, false);
        NoteDone();
      } else {
        const size_t note_at = p;
        const int pitch = Pitch(*voice, line, &p);
        if (pitch == -2) {
          return FailAt(at + note_at, std::string("'") + c + "' is no note, rest or bar of ABC");
        }
        last_group_ = voice->items.size();
        Sound(*voice, pitch, Length(line, &p) * voice->unit * NextFactor(), false);
        NoteDone();
      }
    }
    return true;
  }

  MelodyRead Play() {
    // The voice: the one asked for, else the first with notes.
    const Voice* voice = nullptr;
    std::vector<std::string> names;
    for (const Voice& v : voices_) {
      if (v.notes == 0) continue;
      names.push_back(v.name.empty() ? "1" : v.name);
      if (voice == nullptr && (choice_.voice.empty() || choice_.voice == v.name ||
                               (v.name.empty() && choice_.voice == "1"))) {
        voice = &v;
      }
    }
    if (voice == nullptr) {
      if (choice_.voice.empty() || names.empty())
        return Fail(text_.size(), "the tune has no notes");
      std::string all;
      for (const std::string& n : names) all += (all.empty() ? "" : ", ") + n;
      return Fail(text_.size(), "--voice " + choice_.voice + ": the tune's voices are " + all);
    }
    const std::vector<Item> items = Unrolled(voice->items);
    Frac now{0, 1};
    std::array<int, 128> tied{};  // the note a tie holds on, + 1
    std::vector<std::pair<Frac, Frac>> times;
    std::vector<int> pitches;
    for (const Item& item : items) {
      if (item.kind == Item::kTempo) {
        out_.melody.tempo_ticks.push_back(TickNearest(now.n, now.d));
        continue;
      }
      if (item.pitch >= 0 && item.pitch < 128) {
        const Frac end = now + item.length;
        int& held = tied[static_cast<size_t>(item.pitch)];
        if (held > 0 && times[static_cast<size_t>(held - 1)].second == now) {
          times[static_cast<size_t>(held - 1)].second = end;
        } else {
          times.push_back({now, end});
          pitches.push_back(item.pitch);
          held = static_cast<int>(times.size());
        }
        if (!item.tie) held = 0;
      }
      now = now + item.advance;
    }
    for (size_t i = 0; i < times.size(); ++i) {
      out_.melody.notes.push_back({TickNearest(times[i].first.n, times[i].first.d),
                                   TickNearest(times[i].second.n, times[i].second.d), pitches[i]});
      out_.melody.end = std::max(out_.melody.end, out_.melody.notes.back().end);
    }
    out_.melody.end = std::max(out_.melody.end, TickNearest(now.n, now.d));
    static constexpr std::pair<unsigned, const char*> kPassed[] = {
        {kGrace, "grace notes"},
        {kDecorations, "decorations"},
        {kLyrics, "lyrics"},
        {kGuitarChords, "guitar chords and annotations"},
        {kOverlays, "voice overlays (&)"},
        {kMicrotones, "microtones (each to the nearest semitone)"},
    };
    for (const auto& [bit, what] : kPassed) {
      if (passed_ & bit) out_.warnings.push_back(std::string(what) + " passed over");
    }
    std::string head = "an ABC tune";
    if (!number_.empty()) head += " X:" + number_;
    if (!title_.empty()) head += " '" + title_ + "'";
    if (names.size() > 1) {
      head += ", voice " + (voice->name.empty() ? std::string("1") : voice->name) + " of " +
              std::to_string(names.size()) + " (--voice chooses)";
    }
    out_.header.push_back(head);
    return std::move(out_);
  }

  std::string_view text_;
  AbcChoice choice_;
  MelodyRead out_;
  std::string number_, title_;
  std::vector<Voice> voices_;
  std::map<std::string, size_t> voice_index_;
  std::vector<std::string> declared_;
  std::string current_;
  std::array<int, 7> key_{};
  Frac unit_{1, 8};
  bool unit_given_ = false;
  Frac meter_{4, 4};
  Frac whole_seconds_{2, 1};  // 120 quarters a minute
  std::pair<int64_t, int64_t> ratio_{3, 1};
  Frac tuplet_{1, 1};
  int tuplet_left_ = 0;
  Frac broken_next_{0, 1};
  size_t last_group_ = 0;
  unsigned passed_ = 0;
  bool in_body_ = false;          // past the header's K: line
  size_t bad_length_ = SIZE_MAX;  // in the line read: where a length's divisor is 0 or huge
};

}  // namespace

bool LooksLikeAbc(std::string_view text) {
  bool x = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    if (line.starts_with("X:")) x = true;
    if (x && line.starts_with("K:")) return true;
    at = end + 1;
  }
  return false;
}

MelodyRead ReadAbc(std::string_view text, const AbcChoice& choice) {
  return Reader(text, choice).Read();
}
