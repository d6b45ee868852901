#include "lsp/completion.h"

#include <set>

#include "lsp/labels.h"
#include "lsp/source_words.h"
#include "lsp/statement_help.h"
#include "tune/phase.h"

namespace lsp {

namespace {

// The protocol's CompletionItemKind values used.
constexpr int kKindVariable = 6;
constexpr int kKindKeyword = 14;
constexpr int kKindReference = 18;
constexpr int kKindEnumMember = 20;

void AddLabels(const Document& doc, std::vector<CompletionEntry>* out) {
  std::set<std::string> seen;
  for (const LabelUse& use : LabelUses(doc)) {
    if (!use.definition || !seen.insert(use.key).second) continue;
    out->push_back({use.key, kKindReference, "label of line " + std::to_string(use.line + 1)});
  }
}

}  // namespace

std::vector<CompletionEntry> CompletionsAt(const Document& doc, uint32_t line, size_t byte) {
  std::vector<CompletionEntry> out;
  const std::string_view text = LineText(doc, line);
  if (IsCommentLine(text.substr(0, byte))) return out;
  // The words wholly before the cursor decide what the cursor's word is.
  const std::vector<SourceWord> words = WordsOfLine(text);
  size_t before = 0;
  while (before < words.size() && words[before].byte + words[before].length < byte) ++before;
  if (before == 0) {
    for (const StatementRow& row : kStatements) {
      const StatementHelp& s = kStatementHelp[row.code];
      out.push_back({std::string(row.keyword), kKindKeyword,
                     std::string(s.form) + ": " + std::string(s.effect)});
    }
    return out;
  }
  const StatementRow* row = StatementOfWord(words[0].text);
  if (row == nullptr) return out;
  if (before == 1 && row->operand == Operand::kSpeedName) {
    for (int s = 0; s < kSpeedCount; ++s) {
      out.push_back({std::string(kSpeedNames[s]), kKindEnumMember,
                     std::to_string(s + 1) + (s == 0 ? " tick" : " ticks") + " a unit"});
    }
  } else if (before == 1 && TakesRegister(row->operand)) {
    for (int r = 1; r <= 15; ++r) {
      out.push_back({"X" + std::to_string(r), kKindVariable, "byte register"});
    }
  } else if ((before == 1 && row->operand == Operand::kLabel) ||
             (before == 2 && row->operand == Operand::kRegisterLabel)) {
    AddLabels(doc, &out);
  }
  return out;
}

}  // namespace lsp
