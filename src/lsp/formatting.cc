#include "lsp/formatting.h"

#include <algorithm>
#include <vector>

#include "compiler/compile.h"
#include "compiler/source_lines.h"
#include "lsp/document_compile.h"
#include "lsp/statement_help.h"
#include "toolkit/text.h"

namespace lsp {

namespace {

constexpr int kIndentPerLevel = 2;
constexpr int kMaxIndentLevels = 10;

struct Piece {
  size_t byte;
  std::string_view text;
};

// Every blank- or tab-separated word of the whole line.
std::vector<Piece> AllWords(std::string_view line) {
  std::vector<Piece> pieces;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) pieces.push_back({start, line.substr(start, i - start)});
  }
  return pieces;
}

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

// True when the first word alone makes a statement of the line: a keyword,
// a pause, a label, or a note (the line compiles to a phase on its own).
bool IsStatementLine(std::string_view line, std::string_view first) {
  if (StatementOfWord(first) != nullptr) return true;
  if (first.size() >= 2 && first[0] == ':') return true;
  static PlimaPhase table[kPhaseTableSize];
  uint16_t count = 0;
  KeptLog log;
  return CompileText("FORMAT", line, {.table = table, .count = &count, .log = &log}) && count == 1;
}

std::string LineEnd(const std::string& text) {
  const size_t at = text.find_first_of("\r\n");
  if (at == std::string::npos || text[at] == '\n') return "\n";
  return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
}

}  // namespace

std::optional<std::string> FormattedText(const Document& doc, std::string* why) {
  const std::string end = LineEnd(doc.text);
  std::string out;
  int depth = 0;
  const uint32_t lines = LineCount(doc);
  for (uint32_t n = 0; n < lines; ++n) {
    const std::string_view line = LineText(doc, n);
    const std::string_view body = Trimmed(line);
    const std::vector<Piece> words = AllWords(body);
    std::string first = words.empty() ? std::string() : UpperStr(words[0].text);
    const bool comment = !body.empty() && body[0] == ';';
    const bool statement = !words.empty() && !comment && IsStatementLine(line, first);
    const bool label = statement && first[0] == ':';
    const StatementRow* row = statement ? StatementOfWord(first) : nullptr;
    if (row != nullptr && row->code == kEndRep && depth > 0) --depth;
    if (!body.empty() && !label) {
      out.append(static_cast<size_t>(std::min(depth, kMaxIndentLevels) * kIndentPerLevel), ' ');
    }
    if (statement && body.size() <= kLineCut && words.size() <= static_cast<size_t>(kMaxWords)) {
      for (size_t k = 0; k < words.size(); ++k) {
        if (words[k].text[0] == ';') {
          out += ' ';
          out += body.substr(words[k].byte);
          break;
        }
        if (k > 0) out += ' ';
        out += UpperStr(words[k].text);
      }
    } else {
      out += body;
    }
    if (row != nullptr && row->code == kRepeat) ++depth;
    if (n + 1 < lines) out += end;
  }
  // The form must be the same tune: both texts compile to the same phases.
  Document formatted;
  formatted.uri = doc.uri;
  formatted.text = out;
  CompileDocument(formatted);
  if (doc.compiled != formatted.compiled || doc.count != formatted.count ||
      !std::equal(doc.table.begin(), doc.table.begin() + doc.count + 1, formatted.table.begin(),
                  [](const PlimaPhase& a, const PlimaPhase& b) {
                    return a.Octave == b.Octave && a.Note == b.Note && a.Duration == b.Duration;
                  })) {
    *why = "the canonical form would not compile to the same tune: the text is left as it is";
    return std::nullopt;
  }
  return out;
}

}  // namespace lsp
