#include "lsp/source_words.h"

#include "compiler/source_checks.h"
#include "compiler/source_lines.h"
#include "toolkit/text.h"

namespace lsp {

std::vector<SourceWord> WordsOfLine(std::string_view line) {
  // The compile reads no more of a line than a short string holds.
  if (line.size() > kShortStringMax) line = line.substr(0, kShortStringMax);
  std::vector<SourceWord> words;
  // The compile's own splitter, kept here for the server's lines.
  static SourceLines split;
  const int n = split.SplitLine(line);
  for (int k = 1; k <= n; ++k) {
    const size_t at = WordColumn(line, k) - 1;
    words.push_back({at, split.LineWords[k].size(), split.LineWords[k]});
  }
  return words;
}

int WordAt(const std::vector<SourceWord>& words, size_t byte) {
  for (size_t i = 0; i < words.size(); ++i) {
    if (byte >= words[i].byte && byte <= words[i].byte + words[i].length) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool IsCommentLine(std::string_view line) {
  for (char c : line) {
    if (c == ' ' || c == '\t') continue;
    return c == ';';
  }
  return false;
}

}  // namespace lsp
