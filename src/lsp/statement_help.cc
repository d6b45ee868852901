#include "lsp/statement_help.h"

namespace lsp {

// In the order of kStatements (its phase codes).
const StatementHelp kStatementHelp[kStatementCount] = {
    {"P n", "a pause: silence for n units (0 or none: 1); every word that begins with P is one"},
    {"ENDPLW", "the end of the tune: playing stops"},
    {"REPEAT n",
     "the lines up to the matching ENDREP play n + 1 times in all (0 or none: twice); blocks "
     "nest ten deep"},
    {"ENDREP", "the end of the innermost REPEAT block: back to its start while repeats are left"},
    {"JMP :label", "playing goes on at the label"},
    {"SPEED name",
     "the ticks a unit lasts, from the next phase on: HYPERFAST 1, FAST 2, NORMAL 3, SLOW 4, "
     "SLOWEST 5, HYPERSLOW 6 (any other word: NORMAL)"},
    {"MOV Xn v", "register Xn (X1..X15) := v, modulo 256; takes no time"},
    {"INC Xn", "register Xn := Xn + 1, modulo 256; takes no time"},
    {"DEC Xn", "register Xn := Xn - 1, modulo 256; takes no time"},
    {"JZ Xn :label", "jumps to the label when register Xn is 0"},
    {"JNZ Xn :label", "jumps to the label when register Xn is not 0"},
};

const StatementRow* StatementOfWord(std::string_view word) {
  for (const StatementRow& row : kStatements) {
    if (row.prefix ? word.starts_with(row.keyword) : word == row.keyword) return &row;
  }
  return nullptr;
}

}  // namespace lsp
