#include "lsp/document_compile.h"

#include "compiler/compile.h"
#include "compiler/diagnostics.h"

namespace lsp {

namespace {

// The name the compile's log gives the document: the last part of its URI.
std::string NameOf(const std::string& uri) {
  const size_t slash = uri.find_last_of('/');
  return slash == std::string::npos ? uri : uri.substr(slash + 1);
}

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

}  // namespace lsp
