#include "lsp/hover.h"

#include <cstdio>
#include <vector>

#include "compiler/compile.h"
#include "compiler/source_lines.h"
#include "lsp/labels.h"
#include "lsp/statement_help.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "player/player_tables.h"
#include "tune/phase.h"
#include "tune/pitch.h"
#include "tune/statements.h"

namespace lsp {

namespace {

// The hover's two marks: a word in bold, a word of the source as code. Plain
// text shows both as they are.
std::string Bold(HoverFormat f, std::string_view text) {
  return f == HoverFormat::kMarkdown ? "**" + std::string(text) + "**" : std::string(text);
}
std::string Code(HoverFormat f, std::string_view text) {
  return f == HoverFormat::kMarkdown ? "`" + std::string(text) + "`" : std::string(text);
}

std::string Fixed(double value, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

// The one phase a line compiles to on its own (a note or a pause needs no
// other line), or none.
std::optional<PlimaPhase> PhaseOfLineAlone(std::string_view line) {
  static PlimaPhase table[kPhaseTableSize];
  uint16_t count = 0;
  KeptLog log;
  if (!CompileText("HOVER", line, {.table = table, .count = &count, .log = &log}) || count != 1) {
    return std::nullopt;
  }
  return table[1];
}

// The speed that the last SPEED line above this one sets.
uint8_t SpeedInForce(const Document& doc, uint32_t line) {
  for (uint32_t l = line; l-- > 0;) {
    const std::vector<SourceWord> words = WordsOfLine(LineText(doc, l));
    const StatementRow* row = words.empty() ? nullptr : StatementOfWord(words[0].text);
    if (row != nullptr && row->operand == Operand::kSpeedName) {
      return SpeedValue(words.size() > 1 ? words[1].text : "");
    }
  }
  return NORMAL;
}

std::string LengthText(uint16_t duration, uint8_t speed) {
  // The tick handler's product, modulo 65536; 0 lasts 65536 ticks.
  uint32_t ticks = (static_cast<uint32_t>(duration) * speed) % 65536;
  if (ticks == 0) ticks = 65536;
  return std::to_string(duration) + (duration == 1 ? " unit" : " units") + " × " +
         std::to_string(speed) + (speed == 1 ? " tick" : " ticks") + " at " +
         std::string(kSpeedNames[speed - 1]) + " = " + TicksText(ticks);
}

std::string NoteText(HoverFormat f, const PlimaPhase& p, uint8_t speed) {
  std::string name = std::to_string(p.Octave);
  std::string tone;
  if (p.Octave >= 1 && p.Octave <= kOctaves && p.Note >= 1 && p.Note <= kNotesPerOctave) {
    const NoteSpelling spelling = SpellNote(p.Note);
    name += spelling.letter;
    if (spelling.raised) name += '+';
    const uint32_t divisor = platform::DivisorForHz(FreqTable[p.Octave - 1][p.Note - 1]);
    tone = Fixed(static_cast<double>(platform::kPitHz) / divisor, 1) + " Hz, divisor " +
           std::to_string(divisor);
  }
  return Bold(f, name) + ": " + tone + "\n\n" + LengthText(p.Duration, speed) +
         " (the speed of the last SPEED above)";
}

// The phase a label stands before: the first one compiled after its line.
uint32_t PhaseAfterLine(const Document& doc, uint32_t line1) {
  for (uint32_t i = 1; i <= doc.count; ++i) {
    if (doc.phase_lines[i] > line1) return i;
  }
  return static_cast<uint32_t>(doc.count) + 1;
}

std::string LabelText(HoverFormat f, const Document& doc, const LabelUse& use) {
  const std::vector<LabelUse> uses = LabelUses(doc);
  const std::vector<LabelUse> same = UsesOfKey(uses, use.key);
  const LabelUse* definition = nullptr;
  size_t jumps = 0;
  for (const LabelUse& u : same) {
    if (u.definition && definition == nullptr) definition = &u;
    if (!u.definition) ++jumps;
  }
  const std::string jumps_text = jumps == 0   ? "no jump goes there"
                                 : jumps == 1 ? "1 jump goes there"
                                              : std::to_string(jumps) + " jumps go there";
  const std::string rule =
      "A label is known by its first 10 characters, colon included; a jump names it by them.";
  if (definition == nullptr) {
    std::string text = "No label " + Code(f, use.word.text) + " is defined.";
    if (use.word.text.size() > kLabelNameMax) {
      text += "\n\n" + rule + " Write " + Code(f, KeptLabelName(use.word.text)) + ".";
    } else if (use.word.text.empty() || use.word.text[0] != ':') {
      text += "\n\nA jump names a label with its colon, as " + Code(f, ":" + use.word.text) + ".";
    }
    return text;
  }
  std::string text =
      "Label " + Code(f, definition->key) + ": line " + std::to_string(definition->line + 1);
  if (doc.compiled) {
    text += ", before phase " + std::to_string(PhaseAfterLine(doc, definition->line + 1));
  }
  text += "; " + jumps_text + ".";
  if (use.definition && use.word.text.size() > kLabelNameMax) {
    text += "\n\n" + Code(f, use.word.text) + " is kept as " + Code(f, use.key) + ". " + rule;
  }
  return text;
}

}  // namespace

std::string TicksText(uint32_t ticks) {
  const double seconds =
      static_cast<double>(ticks) * platform::kPitClocksPerTick / platform::kPitHz;
  return std::to_string(ticks) + (ticks == 1 ? " tick" : " ticks") + " = " + Fixed(seconds, 3) +
         " s";
}

std::optional<Hover> HoverAt(const Document& doc, uint32_t line, size_t byte, HoverFormat f) {
  const std::string_view text = LineText(doc, line);
  const std::vector<SourceWord> words = WordsOfLine(text);
  const int k = WordAt(words, byte);
  if (k < 0) return std::nullopt;
  const SourceWord& word = words[k];
  if (const std::optional<LabelUse> use = LabelUseAt(doc, line, byte)) {
    return Hover{LabelText(f, doc, *use), use->word};
  }
  const StatementRow* row = StatementOfWord(words[0].text);
  // A note or a pause, on its word or its length.
  if ((row == nullptr || row->code == kPause) && k <= 1) {
    if (const std::optional<PlimaPhase> p = PhaseOfLineAlone(text)) {
      const uint8_t speed = SpeedInForce(doc, line);
      if (IsNotePhase(*p)) return Hover{NoteText(f, *p, speed), word};
      return Hover{Bold(f, "pause") + ": " + LengthText(p->Duration, speed) +
                       " (the speed of the last SPEED above)",
                   word};
    }
    return std::nullopt;
  }
  if (row == nullptr) return std::nullopt;
  if (k == 0) {
    const StatementHelp& help = kStatementHelp[row->code];
    return Hover{Bold(f, help.form) + ": " + std::string(help.effect), word};
  }
  if (k == 1 && row->operand == Operand::kSpeedName) {
    const uint8_t s = SpeedValue(word.text);
    std::string text = Bold(f, kSpeedNames[s - 1]) + ": " + std::to_string(s) +
                       (s == 1 ? " tick" : " ticks") + " a unit";
    if (kSpeedNames[s - 1] != word.text) text += " (" + Code(f, word.text) + " is no speed name)";
    return Hover{text, word};
  }
  if (k == 1 && TakesRegister(row->operand)) {
    if (const uint8_t reg = RegisterNumber(word.text)) {
      return Hover{Bold(f, "register X" + std::to_string(reg)) +
                       ": one of the 15 byte registers X1..X15 (0..255), 0 when the player "
                       "starts",
                   word};
    }
    return Hover{Code(f, word.text) + " is no register: X1..X15", word};
  }
  return std::nullopt;
}

}  // namespace lsp
