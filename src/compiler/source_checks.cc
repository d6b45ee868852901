#include "compiler/source_checks.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/source_lines.h"
#include "toolkit/text.h"
#include "tune/phase_lines.h"
#include "tune/statements.h"

namespace {

// The running compile's words of the line (BeginChecks).
SourceLines* words = nullptr;

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

struct LabelDefinition {
  std::string name;  // as stored: cut to 10 characters
  uint32_t line;
  uint32_t column;
  bool used;
};
std::vector<LabelDefinition> labels;

struct OpenBlock {
  uint32_t line;
  uint32_t column;
};
std::vector<OpenBlock> open_blocks;

// The column of each phase's first word, for the whole-tune checks.
uint8_t first_column[kPhaseTableSize];

// The player keeps 10 open blocks; a REPEAT beyond them is passed over.
constexpr size_t kRepeatFrames = 10;

// A word as a message quotes it: a long one is cut (CutForMessage).
std::string Quoted(std::string_view word) { return "'" + CutForMessage(word) + "'"; }

void Warn(uint32_t line, uint32_t column, const std::string& text) {
  Diagnose(DiagnosticKind::kWarning, line, column, text);
}

// A number operand as the compile reads it (StrToNum: 0 for text it does
// not take): true when the text really is a number, 0 included.
bool IsNumber(std::string_view word) {
  if (StrToNum(word) != 0) return true;
  size_t i = 0;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  if (i < word.size() && word[i] == '$') ++i;
  if (i == word.size()) return false;
  for (; i < word.size(); ++i) {
    if (word[i] != '0') return false;
  }
  return true;
}

// A length, count or value operand (word k): missing or no number reads as 0,
// which a note, a pause and REPEAT store as 1.
void CheckNumber(std::string_view text, uint32_t line, int k, std::string_view what,
                 bool zero_becomes_one) {
  const std::string& word = words->LineWords[k];
  const char* used = zero_becomes_one ? "1" : "0";
  if (word.empty()) {
    Warn(line, WordColumn(text, k), std::string(what) + " missing: " + used + " used");
  } else if (!IsNumber(word)) {
    Warn(line, WordColumn(text, k),
         std::string(what) + " " + Quoted(word) + " is not a number: " + used + " used");
  } else if (zero_becomes_one && StrToNum(word) == 0) {
    Warn(line, WordColumn(text, k), std::string(what) + " 0 is stored as 1");
  }
}

// Words after the statement's operands are ignored; a trailing comment
// (a word that begins with ";") is no mistake.
void CheckExtraWords(std::string_view text, uint32_t line, int operands) {
  const int first_extra = operands + 1;
  // A line cut inside a run of blanks ends with an empty word: nothing lost.
  if (words->WordCount < first_extra || words->LineWords[first_extra].empty() ||
      words->LineWords[first_extra][0] == ';') {
    return;
  }
  Warn(line, WordColumn(text, first_extra),
       "words from " + Quoted(words->LineWords[first_extra]) + " on ignored: one statement a line");
}

// Only the first 100 characters from the first non-blank one count.
void CheckLineCut(std::string_view text, uint32_t line) {
  size_t start = 0, end = text.size();
  while (start < end && IsSeparator(text[start])) ++start;
  while (end > start && IsSeparator(text[end - 1])) --end;
  if (end - start > kLineCut) {
    Warn(line, static_cast<uint32_t>(start + kLineCut + 1),
         "line longer than 100 characters: the rest is ignored");
  }
}

LabelDefinition* FindLabel(std::string_view word) {
  for (LabelDefinition& l : labels) {
    if (l.name == word) return &l;
  }
  return nullptr;
}

bool IsNoteLetter(char c) { return kNoteLetters.find(c) != std::string_view::npos; }

void CheckNoteWord(std::string_view text, uint32_t line) {
  const std::string& w1 = words->LineWords[1];
  if (w1.size() == 2) return;
  const std::string plain = w1.substr(0, 2);
  if (w1.size() == 3 && w1[2] == '+') {
    if (w1[1] == 'H') {
      Warn(line, WordColumn(text, 1),
           Quoted(w1) + " plays as " + Quoted(plain) + ": H is the top of the octave");
    }
    return;
  }
  Warn(line, WordColumn(text, 1),
       Quoted(w1) + " plays as " + Quoted(plain) +
           ": only a '+' as third and last character raises a note");
}

}  // namespace

uint32_t WordColumn(std::string_view text, int k) {
  size_t i = 0, end_of_last = 0;
  for (int n = 0;;) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    if (i == text.size()) break;
    if (++n == k) return static_cast<uint32_t>(i + 1);
    while (i < text.size() && !IsSeparator(text[i])) ++i;
    end_of_last = i;
  }
  return static_cast<uint32_t>(end_of_last + 2);
}

void BeginChecks(SourceLines* lines) {
  words = lines;
  labels.clear();
  open_blocks.clear();
}

void CheckLabelDefinition(std::string_view text, uint32_t line, std::string_view word) {
  const std::string name(word.substr(0, kLabelNameMax));
  const uint32_t column = WordColumn(text, 1);
  if (word.size() > kLabelNameMax) {
    if (const LabelDefinition* earlier = FindLabel(name)) {
      Warn(line, column,
           "label " + Quoted(word) + " is cut to " + Quoted(name) + ", the label of line " +
               std::to_string(earlier->line) + ": jumps to " + Quoted(name) + " go there");
    } else {
      Warn(line, column,
           "label " + Quoted(word) + " is cut to its first 10 characters: jump to " + Quoted(name));
    }
  }
  labels.push_back({name, line, column, false});
}

void CheckSkippedLine(std::string_view text, uint32_t line) {
  if (words->SplitLine(text) == 0) return;
  CheckLineCut(text, line);
  const std::string& w1 = words->LineWords[1];
  const uint32_t column = WordColumn(text, 1);
  if (w1.size() >= 2 && w1[0] == ':') {
    CheckExtraWords(text, line, 1);
    return;
  }
  const bool digit = w1[0] >= '0' && w1[0] <= '9';
  if (digit && w1.size() >= 2 && IsNoteLetter(w1[1])) {
    Warn(line, column,
         "octave " + std::string(1, w1[0]) + " is outside 1..6: note " + Quoted(w1) + " skipped");
  } else if (w1[0] >= kLowestOctave && w1[0] <= kHighestOctave && w1.size() >= 2) {
    Warn(line, column,
         "note letter " + Quoted(w1.substr(1, 1)) +
             " is not one of C D E F G A B H: " + Quoted(w1) + " skipped");
  } else if (w1[0] >= kLowestOctave && w1[0] <= kHighestOctave) {
    Warn(line, column, "note " + Quoted(w1) + " has no letter: line skipped");
  } else {
    Warn(line, column, "unknown statement " + Quoted(w1) + ": line skipped");
  }
}

void CheckStatement(std::string_view text, uint32_t line, uint16_t index, const PlimaPhase& phase) {
  first_column[index] = static_cast<uint8_t>(std::min<uint32_t>(WordColumn(text, 1), 255));
  CheckLineCut(text, line);
  if (IsNotePhase(phase)) {
    CheckNoteWord(text, line);
    CheckNumber(text, line, 2, "length", kNoteZeroBecomesOne);
    CheckExtraWords(text, line, 2);
    return;
  }
  const StatementRow* row = StatementOfCode(CodeOf(phase));
  if (row == nullptr) return;  // the compile writes no other code
  // A jump's label is used.
  if (row->operand == Operand::kLabel || row->operand == Operand::kRegisterLabel) {
    if (LabelDefinition* l = FindLabel(words->LineWords[WordsOf(row->operand)])) l->used = true;
  }
  switch (row->code) {
    case kPause:
      CheckNumber(text, line, 2, "pause length", row->zero_becomes_one);
      break;
    case kRepeat:
      if (open_blocks.size() >= kRepeatFrames) {
        Warn(line, WordColumn(text, 1),
             "REPEAT nested deeper than 10 blocks: passed over when played");
      }
      open_blocks.push_back({line, WordColumn(text, 1)});
      CheckNumber(text, line, 2, "REPEAT count", row->zero_becomes_one);
      break;
    case kEndRep:
      if (open_blocks.empty()) {
        Warn(line, WordColumn(text, 1), "ENDREP without REPEAT: passed over when played");
      } else {
        open_blocks.pop_back();
      }
      break;
    case kSpeed: {
      const std::string& name = words->LineWords[2];
      if (name.empty()) {
        Warn(line, WordColumn(text, 2), "SPEED without a speed name: NORMAL used");
      } else if (SpeedValue(name) == NORMAL && name != "NORMAL") {
        Warn(line, WordColumn(text, 2), "unknown speed " + Quoted(name) + ": NORMAL used");
      }
      break;
    }
    case kMov: {
      CheckNumber(text, line, 3, "MOV value", row->zero_becomes_one);
      const int32_t value = StrToNum(words->LineWords[3]);
      if (value > 255) {
        Warn(line, WordColumn(text, 3),
             "MOV value " + std::to_string(value) + " does not fit a byte: " + words->LineWords[2] +
                 " gets " + std::to_string(value & 0xFF));
      }
      break;
    }
    default:  // nothing beyond the words
      break;
  }
  CheckExtraWords(text, line, WordsOf(row->operand));
}

void CheckEndMark(uint32_t line, uint32_t column, uint64_t bytes_after) {
  if (bytes_after == 0) return;  // the mark at the very end, as DOS editors put it
  Warn(line, column,
       "Ctrl-Z ends the source, as on DOS: the " + std::to_string(bytes_after) +
           (bytes_after == 1 ? " byte" : " bytes") + " after it are ignored");
}

void FinishChecks(const PlimaPhase* table, uint16_t count, const uint32_t* lines) {
  for (const OpenBlock& b : open_blocks) {
    Warn(b.line, b.column, "REPEAT without ENDREP: the block is never repeated");
  }
  for (const LabelDefinition& l : labels) {
    if (!l.used) {
      Diagnose(DiagnosticKind::kNote, l.line, l.column,
               "label " + Quoted(l.name) + " is never jumped to");
    }
  }
  // Which phases play: from phase 1 on, each phase leads to the next one
  // unless it ends the tune or jumps away, and every jump target plays.
  static bool target[kPhaseTableSize + 1];
  std::fill(std::begin(target), std::end(target), false);
  auto code_of = [](const PlimaPhase& p) { return IsNotePhase(p) ? -1 : CodeOf(p); };
  for (uint32_t i = 1; i <= count; ++i) {
    const int code = code_of(table[i]);
    if ((code == kJmp || code == kJz || code == kJnz) && OperandOf(table[i]) <= kPhaseTableSize) {
      target[OperandOf(table[i])] = true;
    }
    // The player jumps only to a phase of the tune: a label after the last
    // phase lets JMP go on with the next phase.
    if (code == kJmp && OperandOf(table[i]) > count) {
      Warn(lines[i], first_column[i],
           "JMP to a label after the last phase: passed over when played");
    }
  }
  bool flows = true;  // playing begins at phase 1
  const char* ended_by = "";
  bool in_dead_run = false;
  for (uint32_t i = 1; i <= count; ++i) {
    const bool plays = flows || target[i];
    if (!plays && !in_dead_run) {
      Warn(lines[i], first_column[i],
           std::string("code after ") + ended_by + " is never played: no jump reaches it");
    }
    in_dead_run = !plays;
    const int code = code_of(table[i]);
    if (code == kEndPlw) {
      flows = false;
      ended_by = "ENDPLW";
    } else if (code == kJmp && OperandOf(table[i]) <= count) {
      flows = false;
      ended_by = "JMP";
    } else {
      flows = plays;
    }
  }
}
