// What the server tells about the language's statements: each statement's
// form and what it does, for the hover and the completion list. One row a
// statement, in the order a tune writer meets them.
#pragma once

#include <string_view>

namespace lsp {

struct StatementHelp {
  std::string_view
      keyword;            // as the language writes it; "P" stands for every word that begins with P
  std::string_view form;  // the statement with its operands
  std::string_view effect;  // what it does when played
};

extern const StatementHelp kStatementHelp[];
extern const size_t kStatementHelpCount;

/// The row of a first word (upper case): "P..." is the pause; null for a
/// word that is no keyword (a note, a label, anything else).
const StatementHelp* FindStatementHelp(std::string_view word);

}  // namespace lsp
