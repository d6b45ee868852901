// What the server tells about the language's statements: each statement's
// form and what it does, for the hover and the completion list, beside the
// language's own statement table (compiler/statements.h), row for row.
#pragma once

#include <string_view>

#include "tune/statements.h"

namespace lsp {

struct StatementHelp {
  std::string_view form;    // the statement with its operands
  std::string_view effect;  // what it does when played
};

/// The help of statement k of kStatements.
extern const StatementHelp kStatementHelp[kStatementCount];

/// The statement a first word (upper case) makes of its line, by the
/// table: its keyword, or a word that begins with a prefix keyword (P);
/// null for any other word (a note, a label, a skipped line).
const StatementRow* StatementOfWord(std::string_view word);

}  // namespace lsp
