#include "lsp/document_compile.h"

#include "compiler/compile.h"
#include "compiler/diagnostics.h"
#include "lsp/positions.h"

namespace lsp {

namespace {

// The name the compile's log gives the document: the last part of its URI.
std::string NameOf(const std::string& uri) {
  const size_t slash = uri.find_last_of('/');
  return slash == std::string::npos ? uri : uri.substr(slash + 1);
}

// The protocol's DiagnosticSeverity of each kind: error, warning, note.
constexpr int kSeverity[] = {1, 2, 3};

}  // namespace

void CompileDocument(Document& doc) {
  doc.table.assign(kPhaseTableSize, PlimaPhase{});
  doc.phase_lines.assign(kPhaseTableSize, 0);
  doc.findings.clear();
  uint16_t count = 0;
  KeptLog log;
  const CompileTarget target{.table = doc.table.data(),
                             .count = &count,
                             .phase_lines = doc.phase_lines.data(),
                             .findings = &doc.findings,
                             .log = &log};
  doc.compiled = CompileText(NameOf(doc.uri), doc.text, target);
  doc.count = doc.compiled ? count : 0;
  doc.phase_lines.resize(doc.count + 1);
  // The batch modes' order.
  OrderDiagnostics(&doc.findings);
}

FindingRange RangeOfFinding(const Document& doc, const Finding& f) {
  uint32_t line = 0;
  size_t from = 0, to = 0;
  if (f.line != 0) {
    line = f.line - 1;
    const std::string_view text = LineText(doc, line);
    if (f.column == 0) {
      to = text.size();
    } else {
      // The word at the column; a missing word stands where it would begin.
      from = f.column - 1;
      to = from;
      while (to < text.size() && text[to] != ' ' && text[to] != '\t') ++to;
    }
  }
  // A column past the line's end (where a missing word would stand) is
  // kept as the batch modes give it.
  const std::string_view text = LineText(doc, line);
  auto at = [&text](size_t byte) {
    const size_t past = byte > text.size() ? byte - text.size() : 0;
    return static_cast<uint32_t>(CharacterOfByte(text, byte) + past);
  };
  return {.line = line, .start = at(from), .end = at(to)};
}

json DiagnosticJson(const Document& doc, const Finding& f) {
  const FindingRange r = RangeOfFinding(doc, f);
  return {{"range",
           {{"start", {{"line", r.line}, {"character", r.start}}},
            {"end", {{"line", r.line}, {"character", r.end}}}}},
          {"severity", kSeverity[static_cast<int>(f.kind)]},
          {"source", "dezazur"},
          {"message", f.text}};
}

}  // namespace lsp
