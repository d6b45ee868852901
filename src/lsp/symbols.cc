#include "lsp/symbols.h"

#include "lsp/source_words.h"
#include "lsp/statement_help.h"
#include "toolkit/text.h"

namespace lsp {

std::vector<OutlineItem> Outline(const Document& doc) {
  std::vector<OutlineItem> top;
  std::vector<OutlineItem> open;  // the blocks open, innermost last
  auto add = [&](OutlineItem item) {
    (open.empty() ? top : open.back().children).push_back(std::move(item));
  };
  const uint32_t lines = LineCount(doc);
  for (uint32_t n = 0; n < lines; ++n) {
    const std::vector<SourceWord> words = WordsOfLine(LineText(doc, n));
    if (words.empty()) continue;
    const SourceWord& w = words[0];
    if (w.text.size() >= 2 && w.text[0] == ':') {
      add({w.text, "line " + std::to_string(n + 1), false, n, n, n, w.byte, w.length, {}});
    } else if (const StatementRow* row = StatementOfWord(w.text); row && row->code == kRepeat) {
      // As compiled: no number (or 0) repeats once.
      int32_t times = words.size() > 1 ? StrToNum(words[1].text) : 0;
      if (times <= 0) times = 1;
      open.push_back({"REPEAT " + std::to_string(times),
                      "plays " + std::to_string(static_cast<int64_t>(times) + 1) + " times",
                      true,
                      n,
                      n,
                      n,
                      w.byte,
                      w.length,
                      {}});
    } else if (row && row->code == kEndRep && !open.empty()) {
      OutlineItem block = std::move(open.back());
      open.pop_back();
      block.last_line = n;
      add(std::move(block));
    }
  }
  while (!open.empty()) {
    OutlineItem block = std::move(open.back());
    open.pop_back();
    block.last_line = lines - 1;
    add(std::move(block));
  }
  return top;
}

}  // namespace lsp
