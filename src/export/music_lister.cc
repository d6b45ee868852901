#include "export/music_lister.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "player/phase.h"
#include "player/player_tables.h"

namespace {

// The note names by Note 1..12, as the compiler reads them: C+ for C sharp,
// B for the semitone below H.
constexpr std::string_view kNoteNames[kNotesPerOctave] = {"C",  "C+", "D",  "D+", "E", "F",
                                                          "F+", "G",  "G+", "A",  "B", "H"};
// A label names at most 255 targets (the compiler's label table).
constexpr size_t kMaxLabels = 255;
// The indent of a REPEAT block's body, per level, up to the player's ten.
constexpr int kIndentPerLevel = 2;
constexpr int kMaxIndentLevels = 10;

std::string Label(uint32_t target) { return ":P" + std::to_string(target); }

// The labelled targets: bit t set when phase t (1..PhaseCount + 1) is one.
class Targets {
 public:
  Targets() {
    for (uint32_t i = 1; i <= PhaseCount; ++i) {
      const std::optional<uint32_t> t = JumpTarget(PhaseTable[i]);
      if (t && *t >= 1 && *t <= static_cast<uint32_t>(PhaseCount) + 1) wanted_[*t] = true;
    }
    size_t labels = 0;
    for (uint32_t t = 1; t < wanted_.size(); ++t) {
      if (wanted_[t] && labels < kMaxLabels) {
        labelled_[t] = true;
        ++labels;
      }
    }
  }
  bool Labelled(uint32_t t) const { return t < labelled_.size() && labelled_[t]; }

  // The target of a jump phase (JMP, or JZ / JNZ with a register).
  static std::optional<uint32_t> JumpTarget(const PlimaPhase& p) {
    if (p.Octave != 0) return std::nullopt;
    const uint8_t code = p.Note & 0x0F;
    const uint8_t reg = p.Note >> 4;
    if ((code == kJmp && reg == 0) || ((code == kJz || code == kJnz) && reg != 0)) {
      return p.Duration;
    }
    return std::nullopt;
  }

 private:
  std::array<bool, kPhaseTableSize + 1> wanted_{};
  std::array<bool, kPhaseTableSize + 1> labelled_{};
};

// The statement that compiles to the phase, or nothing.
std::optional<std::string> Statement(const PlimaPhase& p, const Targets& targets) {
  const std::string n = std::to_string(p.Duration);
  if (p.Octave != 0) {
    if (p.Octave > kOctaves || p.Note < 1 || p.Note > kNotesPerOctave || p.Duration == 0) {
      return std::nullopt;
    }
    return std::to_string(p.Octave) + std::string(kNoteNames[p.Note - 1]) + " " + n;
  }
  const uint8_t code = p.Note & 0x0F;
  const uint8_t reg = p.Note >> 4;
  const std::string x = "X" + std::to_string(reg);
  if (reg == 0) {
    switch (code) {
      case kPause:
        if (p.Duration != 0) return "P " + n;
        break;
      case kEndPlw:
        if (p.Duration == 0) return "ENDPLW";
        break;
      case kRepeat:
        if (p.Duration != 0) return "REPEAT " + n;
        break;
      case kEndRep:
        if (p.Duration == 0) return "ENDREP";
        break;
      case kJmp:
        if (targets.Labelled(p.Duration)) return "JMP " + Label(p.Duration);
        break;
      case kSpeed:
        if (p.Duration >= HYPERFAST && p.Duration <= HYPERSLOW) {
          return "SPEED " + std::string(kSpeedNames[p.Duration - HYPERFAST]);
        }
        break;
      default:
        break;
    }
    return std::nullopt;
  }
  switch (code) {
    case kMov:
      return "MOV " + x + " " + n;
    case kInc:
      if (p.Duration == 0) return "INC " + x;
      break;
    case kDec:
      if (p.Duration == 0) return "DEC " + x;
      break;
    case kJz:
    case kJnz:
      if (targets.Labelled(p.Duration)) {
        return std::string(code == kJz ? "JZ " : "JNZ ") + x + " " + Label(p.Duration);
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

std::string Fields(const PlimaPhase& p) {
  return "octave " + std::to_string(p.Octave) + ", note " + std::to_string(p.Note) + ", duration " +
         std::to_string(p.Duration);
}

// A name inside the header comment: a control character (a line end, the
// Ctrl-Z that ends a source) would end the comment or the source there, and
// what follows would compile as statements. Each is shown as "?".
std::string CommentSafe(std::string name) {
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return name;
}

}  // namespace

MusicListing ListMusic(const std::string& name) {
  MusicListing out;
  std::string& text = out.text;
  text +=
      "; " + CommentSafe(name) + ": " + std::to_string(PhaseCount) + " phases, listed by DEZAZUR\n";
  const PlimaPhase& zero = PhaseTable[0];
  if (zero.Octave != 0 || zero.Note != 0 || zero.Duration != 0) {
    text += "; phase 0 (" + Fields(zero) + ") is not zero: no source gives it\n";
    out.warnings.push_back("phase 0 (" + Fields(zero) + ") is not zero: no source gives it");
  }
  const Targets targets;
  int depth = 0;  // REPEAT blocks open, for the indent
  for (uint32_t i = 1; i <= PhaseCount; ++i) {
    if (targets.Labelled(i)) text += Label(i) + "\n";
    const PlimaPhase& p = PhaseTable[i];
    const std::optional<std::string> statement = Statement(p, targets);
    const bool closes = statement && p.Octave == 0 && (p.Note & 0x0F) == kEndRep;
    if (closes && depth > 0) --depth;
    text.append(static_cast<size_t>(std::min(depth, kMaxIndentLevels) * kIndentPerLevel), ' ');
    if (statement) {
      text += *statement + "\n";
    } else {
      const std::string what = "phase " + std::to_string(i) + " (" + Fields(p) + ")";
      text += "; " + what + ": no statement compiles to it\n";
      out.warnings.push_back(what + " has no statement: listed as a comment");
    }
    if (statement && p.Octave == 0 && (p.Note & 0x0F) == kRepeat) ++depth;
  }
  if (targets.Labelled(static_cast<uint32_t>(PhaseCount) + 1)) {
    text += Label(static_cast<uint32_t>(PhaseCount) + 1) + "\n";
  }
  return out;
}
