// The checks a compile makes for its diagnostics: what the language skips or
// defaults without a word in the log.
//
// The language forgives: a line that is no statement is skipped, an unknown
// speed is NORMAL, a missing length is 1, REPEAT and ENDREP need not balance,
// words after a statement are ignored. The compile's statement handling
// stays exactly that; beside it, pass 1 shows these checks every label
// defined and pass 2 every line it compiled or skipped, and at the end of
// pass 2 the checks look at the whole tune (labels never jumped to, blocks
// left open, code that no jump reaches). Each finding becomes a diagnostic
// (compiler/diagnostics.h). The compile calls these only while a sink is
// installed.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/source_lines.h"
#include "tune/phase.h"

/// A compile starts: forgets the last one's labels and blocks; the checks
/// read the line's words from the compile's own `lines`.
void BeginChecks(SourceLines* lines);
/// Pass 1: the label word (upper case) defined on the line.
void CheckLabelDefinition(std::string_view line_text, uint32_t line, std::string_view word);
/// Pass 2: a line with words that compiles to nothing: a label line, or a
/// first word that is no statement. Splits the line itself.
void CheckSkippedLine(std::string_view line_text, uint32_t line);
/// Pass 2: the line (already split into LineWords) compiled to the phase.
void CheckStatement(std::string_view line_text, uint32_t line, uint16_t index,
                    const PlimaPhase& phase);
/// The end of pass 2 when a Ctrl-Z byte ended the source with bytes after
/// it: the line and column of the mark, and how many bytes it hides.
void CheckEndMark(uint32_t line, uint32_t column, uint64_t bytes_after);
/// The end of pass 2: phases 1..count of the table, and the line of each.
void FinishChecks(const PlimaPhase* table, uint16_t count, const uint32_t* lines);

/// The column (1-based, in bytes) of word k (1-based) of the line as
/// SplitLine splits it; for a word past the last, the column one blank after
/// the last word, where the missing word would stand.
uint32_t WordColumn(std::string_view line_text, int k);
