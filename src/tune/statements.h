// The words of the music language, defined once: the statements (one row
// each: its keyword, the phase code it compiles to, what operand it takes,
// whether a zero operand is stored as 1), the note letters and the label
// limits. The compiler reads a source by them, its checks look at the
// operands by them and the lister (export/music_lister.h) writes a tune back
// by them, so a statement changed here changes in all three.
//
// A line whose first word is a keyword is that statement; P is a prefix
// (PAUSE and P4 are pauses too). A note is an octave digit 1..6 and a
// letter; a label is a word that begins with ":".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tune/phase.h"

/// What a statement's words after the keyword are.
enum class Operand : uint8_t {
  kNone,           // ENDPLW
  kNumber,         // P 4: a number 0..65535, text reads as 0
  kLabel,          // JMP :TOP, a defined label
  kSpeedName,      // SPEED FAST: any other word is NORMAL
  kRegister,       // INC X1: a register X1..X15
  kRegisterValue,  // MOV X1 5: a register, then a number
  kRegisterLabel,  // JZ X1 :TOP: a register, then a defined label
};

struct StatementRow {
  std::string_view keyword;
  PhaseCode code;
  Operand operand;
  bool zero_becomes_one;  // a zero (or missing) number is stored as 1
  bool prefix;            // every word that begins with the keyword
};

/// The statements, row k compiling to phase code k.
inline constexpr StatementRow kStatements[] = {
    {"P", kPause, Operand::kNumber, true, true},
    {"ENDPLW", kEndPlw, Operand::kNone, false, false},
    {"REPEAT", kRepeat, Operand::kNumber, true, false},
    {"ENDREP", kEndRep, Operand::kNone, false, false},
    {"JMP", kJmp, Operand::kLabel, false, false},
    {"SPEED", kSpeed, Operand::kSpeedName, false, false},
    {"MOV", kMov, Operand::kRegisterValue, false, false},
    {"INC", kInc, Operand::kRegister, false, false},
    {"DEC", kDec, Operand::kRegister, false, false},
    {"JZ", kJz, Operand::kRegisterLabel, false, false},
    {"JNZ", kJnz, Operand::kRegisterLabel, false, false},
};
constexpr size_t kStatementCount = sizeof kStatements / sizeof kStatements[0];
static_assert([] {
  for (size_t k = 0; k < kStatementCount; ++k) {
    if (kStatements[k].code != k) return false;
  }
  return true;
}());

/// The row of a phase code, or null for a code no statement compiles to.
constexpr const StatementRow* StatementOfCode(uint8_t code) {
  return code < kStatementCount ? &kStatements[code] : nullptr;
}

/// How many words a statement's line uses, its keyword included.
constexpr int WordsOf(Operand operand) {
  switch (operand) {
    case Operand::kNone:
      return 1;
    case Operand::kRegisterValue:
    case Operand::kRegisterLabel:
      return 3;
    default:
      return 2;
  }
}

/// True for a statement whose first operand is a register.
constexpr bool TakesRegister(Operand operand) {
  return operand == Operand::kRegister || operand == Operand::kRegisterValue ||
         operand == Operand::kRegisterLabel;
}

/// The note letters and the semitone of each, counted from C = 1. The
/// letters are German: B is the semitone below H, H is B natural. Only a
/// third and last character "+" raises a note (4C+); H+ stays H.
constexpr std::string_view kNoteLetters = "CDEFGHAB";
constexpr uint8_t kLetterNote[] = {1, 3, 5, 6, 8, 12, 10, 11};
static_assert(sizeof kLetterNote == kNoteLetters.size());
constexpr uint8_t kNoteH = 12;
/// A note's length of 0 (or none) is stored as 1, as a statement's with
/// zero_becomes_one.
constexpr bool kNoteZeroBecomesOne = true;
/// The octave digits of a note.
constexpr char kLowestOctave = '1';
constexpr char kHighestOctave = '6';

/// How a source writes semitone 1..12: its letter, or the letter below it
/// raised ("C+" for C sharp).
struct NoteSpelling {
  char letter;
  bool raised;
};
constexpr NoteSpelling SpellNote(uint8_t semitone) {
  for (size_t i = 0; i < kNoteLetters.size(); ++i) {
    if (kLetterNote[i] == semitone) return {kNoteLetters[i], false};
  }
  for (size_t i = 0; i < kNoteLetters.size(); ++i) {
    if (kLetterNote[i] + 1 == semitone) return {kNoteLetters[i], true};
  }
  return {'?', false};
}

/// A label name is kept to its first 10 characters, colon included.
constexpr size_t kLabelNameMax = 10;
/// The label table has 256 entries; 255 definitions fit, as the count is 8
/// bits.
constexpr int kLabelTableSize = 256;
constexpr int kMaxLabels = 255;
