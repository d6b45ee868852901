#include "lsp/statement_help.h"

namespace lsp {

const StatementHelp kStatementHelp[] = {
    {"P", "P n",
     "a pause: silence for n units (0 or none: 1); every word that begins with P is one"},
    {"SPEED", "SPEED name",
     "the ticks a unit lasts, from the next phase on: HYPERFAST 1, FAST 2, NORMAL 3, SLOW 4, "
     "SLOWEST 5, HYPERSLOW 6 (any other word: NORMAL)"},
    {"REPEAT", "REPEAT n",
     "the lines up to the matching ENDREP play n + 1 times in all (0 or none: twice); blocks "
     "nest ten deep"},
    {"ENDREP", "ENDREP",
     "the end of the innermost REPEAT block: back to its start while repeats are left"},
    {"JMP", "JMP :label", "playing goes on at the label"},
    {"MOV", "MOV Xn v", "register Xn (X1..X15) := v, modulo 256; takes no time"},
    {"INC", "INC Xn", "register Xn := Xn + 1, modulo 256; takes no time"},
    {"DEC", "DEC Xn", "register Xn := Xn - 1, modulo 256; takes no time"},
    {"JZ", "JZ Xn :label", "jumps to the label when register Xn is 0"},
    {"JNZ", "JNZ Xn :label", "jumps to the label when register Xn is not 0"},
    {"ENDPLW", "ENDPLW", "the end of the tune: playing stops"},
};
const size_t kStatementHelpCount = sizeof kStatementHelp / sizeof kStatementHelp[0];

const StatementHelp* FindStatementHelp(std::string_view word) {
  if (!word.empty() && word[0] == 'P') return &kStatementHelp[0];
  for (const StatementHelp& row : kStatementHelp) {
    if (row.keyword == word) return &row;
  }
  return nullptr;
}

}  // namespace lsp
