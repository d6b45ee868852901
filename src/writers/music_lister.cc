#include "writers/music_lister.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "player/phase_table.h"
#include "player/player_tables.h"
#include "tune/phase.h"
#include "tune/pitch.h"
#include "tune/statements.h"

namespace {

// The indent of a REPEAT block's body, per level, up to the player's ten.
constexpr int kIndentPerLevel = 2;
constexpr int kMaxIndentLevels = 10;

std::string Label(uint32_t target) { return ":P" + std::to_string(target); }

// The statement row of a control phase whose register field fits its
// statement (a register where it takes one, none elsewhere), else null.
const StatementRow* RowOf(const PlimaPhase& p) {
  if (IsNotePhase(p)) return nullptr;
  const StatementRow* row = StatementOfCode(CodeOf(p));
  if (row == nullptr || (RegisterOf(p) != 0) != TakesRegister(row->operand)) return nullptr;
  return row;
}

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
      // At most as many labels as the compiler's table holds.
      if (wanted_[t] && labels < static_cast<size_t>(kMaxLabels)) {
        labelled_[t] = true;
        ++labels;
      }
    }
  }
  bool Labelled(uint32_t t) const { return t < labelled_.size() && labelled_[t]; }

  // The target of a jump phase (JMP, or JZ / JNZ with a register).
  static std::optional<uint32_t> JumpTarget(const PlimaPhase& p) {
    const StatementRow* row = RowOf(p);
    if (row && (row->operand == Operand::kLabel || row->operand == Operand::kRegisterLabel)) {
      return OperandOf(p);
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
  if (IsNotePhase(p)) {
    if (p.Octave > kOctaves || p.Note < 1 || p.Note > kNotesPerOctave || p.Duration == 0) {
      return std::nullopt;
    }
    return NoteName(p.Octave, p.Note) + " " + n;
  }
  const StatementRow* row = RowOf(p);
  if (row == nullptr) return std::nullopt;
  const std::string keyword(row->keyword);
  const std::string x = "X" + std::to_string(RegisterOf(p));
  const uint16_t operand = OperandOf(p);
  switch (row->operand) {
    case Operand::kNone:
      if (operand == 0) return keyword;
      break;
    case Operand::kNumber:
      if (operand != 0 || !row->zero_becomes_one) return keyword + " " + n;
      break;
    case Operand::kLabel:
      if (targets.Labelled(operand)) return keyword + " " + Label(operand);
      break;
    case Operand::kSpeedName:
      if (operand >= HYPERFAST && operand <= HYPERSLOW) {
        return keyword + " " + std::string(kSpeedNames[operand - HYPERFAST]);
      }
      break;
    case Operand::kRegister:
      if (operand == 0) return keyword + " " + x;
      break;
    case Operand::kRegisterValue:
      return keyword + " " + x + " " + n;
    case Operand::kRegisterLabel:
      if (targets.Labelled(operand)) return keyword + " " + x + " " + Label(operand);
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
    const bool closes = statement && IsControl(p, kEndRep);
    if (closes && depth > 0) --depth;
    text.append(static_cast<size_t>(std::min(depth, kMaxIndentLevels) * kIndentPerLevel), ' ');
    if (statement) {
      text += *statement + "\n";
    } else {
      const std::string what = "phase " + std::to_string(i) + " (" + Fields(p) + ")";
      text += "; " + what + ": no statement compiles to it\n";
      out.warnings.push_back(what + " has no statement: listed as a comment");
    }
    if (statement && IsControl(p, kRepeat)) ++depth;
  }
  if (targets.Labelled(static_cast<uint32_t>(PhaseCount) + 1)) {
    text += Label(static_cast<uint32_t>(PhaseCount) + 1) + "\n";
  }
  return out;
}
