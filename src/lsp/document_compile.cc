#include "lsp/document_compile.h"

#include "compiler/compile.h"
#include "compiler/diagnostics.h"
#include "tune/phase_lines.h"

namespace lsp {

namespace {

std::vector<Finding>* findings = nullptr;

// As the batch modes hold them: the text shown in UTF-8.
void Keep(const Diagnostic& d) { findings->push_back(KeepDiagnostic(d)); }

// The name the compile's log gives the document: the last part of its URI.
std::string NameOf(const std::string& uri) {
  const size_t slash = uri.find_last_of('/');
  return slash == std::string::npos ? uri : uri.substr(slash + 1);
}

}  // namespace

void CompileDocument(Document& doc) {
  doc.table.assign(kPhaseTableSize, PlimaPhase{});
  doc.findings.clear();
  findings = &doc.findings;
  SetDiagnosticSink(Keep);
  uint16_t count = 0;
  doc.compiled = CompileText(NameOf(doc.uri), doc.text, doc.table.data(), &count);
  SetDiagnosticSink(nullptr);
  findings = nullptr;
  doc.count = doc.compiled ? count : 0;
  doc.phase_lines.assign(PhaseLine, PhaseLine + doc.count + 1);
  // The batch modes' order.
  OrderDiagnostics(&doc.findings);
}

}  // namespace lsp
