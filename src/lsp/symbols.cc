#include "lsp/symbols.h"

#include <algorithm>

#include "lsp/source_words.h"
#include "lsp/statement_help.h"
#include "toolkit/text.h"

namespace lsp {

std::vector<OutlineItem> Outline(const Document& doc) {
  std::vector<OutlineItem> items;
  std::vector<size_t> open;  // the items of the blocks open, innermost last
  auto depth = [&] {
    return static_cast<uint32_t>(std::min<size_t>(open.size(), kMaxOutlineDepth));
  };
  const uint32_t lines = LineCount(doc);
  for (uint32_t n = 0; n < lines; ++n) {
    const std::vector<SourceWord> words = WordsOfLine(LineText(doc, n));
    if (words.empty()) continue;
    const SourceWord& w = words[0];
    if (w.text.size() >= 2 && w.text[0] == ':') {
      items.push_back(
          {w.text, "line " + std::to_string(n + 1), false, n, n, n, w.byte, w.length, depth()});
    } else if (const StatementRow* row = StatementOfWord(w.text); row && row->code == kRepeat) {
      // As compiled: no number (or 0) repeats once.
      int32_t times = words.size() > 1 ? StrToNum(words[1].text) : 0;
      if (times <= 0) times = 1;
      items.push_back({"REPEAT " + std::to_string(times),
                       "plays " + std::to_string(static_cast<int64_t>(times) + 1) + " times", true,
                       n, n, n, w.byte, w.length, depth()});
      open.push_back(items.size() - 1);
    } else if (row && row->code == kEndRep && !open.empty()) {
      items[open.back()].last_line = n;
      open.pop_back();
    }
  }
  for (const size_t i : open) items[i].last_line = lines - 1;
  return items;
}

}  // namespace lsp
