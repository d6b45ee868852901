// Source lines and labels: what the two compile passes share.
//
// The line splitter turns one ".MUS" line into at most 10 upper-case words;
// blanks and tabs separate them, a line whose first non-blank character is
// ";" is a comment, and only the first 100 characters from the first
// non-blank one count. The label table maps label words (":TOP") to phase
// indexes, searched linearly, first match wins. The operand decoders read a
// register word (X1..X15) and a speed name. The words and the labels are
// state of one compile (SourceLines): fixed-size tables, written directly,
// nothing allocated per line or label.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tune/statements.h"

/// Words kept of a line; the words after the tenth are ignored.
constexpr int kMaxWords = 10;
/// Characters of a line that count, from its first non-blank one.
constexpr size_t kLineCut = 100;

/// The table has kLabelTableSize entries, kMaxLabels of them definitions;
/// a name is kept to kLabelNameMax characters (tune/statements.h).
struct LabelEntry {
  std::string Name;  // begins with ":", 2..10 characters, upper case
  uint16_t Value;    // the index of the phase after the label's line, >= 1
};

/// What the two passes of one compile share: the words of the current line
/// and the label table. A compile makes its own and drops it at its end;
/// a reader of lines that is no compile (the language server's word finder)
/// keeps one of its own.
struct SourceLines {
  /// The words of the current line, upper-cased, at indexes 1..10 (entry 0
  /// is unused). Entries after the last word are empty, so a missing operand
  /// reads as an empty word.
  std::string LineWords[kMaxWords + 1];
  /// The number of words SplitLine found in the current line, 0..10.
  uint8_t WordCount = 0;
  LabelEntry LabelTable[kLabelTableSize];
  /// Entries 0..LabelCount - 1 are defined, in the order of definition.
  uint8_t LabelCount = 0;

  /// Splits a source line into LineWords and returns WordCount: 0 for a
  /// blank line, a line of blanks and tabs, and a comment. FirstWord, then
  /// SplitRest.
  uint8_t SplitLine(std::string_view line);
  /// The first word of the line as SplitLine stores it (upper case, at most
  /// 100 characters), stored as LineWords[1] without reading the rest of the
  /// line; empty for a line without words. The other words are cleared and
  /// WordCount is 0 until SplitRest.
  std::string_view FirstWord(std::string_view line);
  /// Splits the rest of the line whose first word FirstWord has just stored:
  /// LineWords[2..] and WordCount are then those of SplitLine, and no word
  /// is upper-cased twice.
  uint8_t SplitRest(std::string_view line);

  /// The value of the first label whose name equals the whole word, else 0
  /// (no label has the value 0).
  uint16_t LabelValue(std::string_view word) const;
  /// Appends the word, cut to 10 characters, with the value. False, and
  /// nothing stored, when 255 labels are already defined. Makes no other
  /// check: the caller has seen LabelValue of the word return 0.
  bool DefineLabel(std::string_view word, uint16_t value);

 private:
  void StoreWord(int index, std::string_view word);
};

/// The value of the first label of `labels` whose name equals the word, else
/// 0: the labels a compile kept (CompileTarget::labels).
uint16_t LabelValueIn(const std::vector<LabelEntry>& labels, std::string_view word);

/// The register number of a word X1..X15 (leading zeros, "+" and "$" hex
/// allowed, as the number reader takes them); 0 when the word is not a
/// register: X, X0, X16, X-1, XA, R1, "".
uint8_t RegisterNumber(std::string_view word);

/// The speed of a speed name: HYPERFAST 1, FAST 2, NORMAL 3, SLOW 4,
/// SLOWEST 5, HYPERSLOW 6; any other word, empty or a number, gives 3.
uint8_t SpeedValue(std::string_view word);
