#include "lsp/labels.h"

#include "tune/statements.h"
#include "lsp/statement_help.h"
#include "toolkit/text.h"

namespace lsp {

namespace {

bool IsLabelWord(std::string_view word) { return word.size() >= 2 && word[0] == ':'; }

// The word of a jump statement that names its label: 0 for none.
int LabelOperand(std::string_view first_word) {
  const StatementRow* row = StatementOfWord(first_word);
  if (row == nullptr) return 0;
  if (row->operand == Operand::kLabel) return 2;
  if (row->operand == Operand::kRegisterLabel) return 3;
  return 0;
}

// The compile reads only a line's first 100 characters, so it may see a
// word cut short; a use spans the whole word of the line, as an edit of it
// (a rename) must.
SourceWord WholeWord(std::string_view line, SourceWord word) {
  size_t end = word.byte + word.length;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
  word.length = end - word.byte;
  return word;
}

}  // namespace

std::string KeptLabelName(std::string_view word) {
  return std::string(word.substr(0, kLabelNameMax));
}

std::vector<LabelUse> LabelUses(const Document& doc) {
  std::vector<LabelUse> uses;
  const uint32_t lines = LineCount(doc);
  for (uint32_t line = 0; line < lines; ++line) {
    const std::string_view text = LineText(doc, line);
    const std::vector<SourceWord> words = WordsOfLine(text);
    if (words.empty()) continue;
    if (IsLabelWord(words[0].text)) {
      uses.push_back({line, WholeWord(text, words[0]), true, KeptLabelName(words[0].text)});
      continue;
    }
    const int k = LabelOperand(words[0].text);
    if (k != 0 && static_cast<int>(words.size()) >= k) {
      uses.push_back({line, WholeWord(text, words[k - 1]), false, words[k - 1].text});
    }
  }
  return uses;
}

std::optional<LabelUse> LabelUseAt(const Document& doc, uint32_t line, size_t byte) {
  for (const LabelUse& use : LabelUses(doc)) {
    if (use.line == line && byte >= use.word.byte && byte <= use.word.byte + use.word.length) {
      return use;
    }
  }
  return std::nullopt;
}

std::vector<LabelUse> UsesOfKey(const std::vector<LabelUse>& uses, const std::string& key) {
  std::vector<LabelUse> same;
  for (const LabelUse& use : uses) {
    if (use.key == key) same.push_back(use);
  }
  return same;
}

bool ValidLabelName(std::string_view name, std::string* why) {
  if (name.size() < 2 || name[0] != ':') {
    *why = "a label begins with ':' and has a name after it";
    return false;
  }
  if (name.find_first_of(" \t") != std::string_view::npos) {
    *why = "a label is one word: no blanks or tabs";
    return false;
  }
  if (name.size() > kLabelNameMax) {
    *why = "a label is known by its first 10 characters, colon included: '" + UpperStr(name) +
           "' would be kept as '" + UpperStr(name.substr(0, kLabelNameMax)) + "'";
    return false;
  }
  return true;
}

}  // namespace lsp
