// A document compiled as the batch modes compile its file: the same compile
// (CompileText, from the editor's bytes), the same diagnostics in the same
// order, kept with the document beside its phases and its phase-to-line map,
// so each document keeps its own while others are compiled.
#pragma once

#include "lsp/documents.h"
#include "lsp/protocol.h"

namespace lsp {

/// Compiles the document's text; its last compile becomes this one.
void CompileDocument(Document& doc);

/// Where a finding of the document's compile stands: its line (0-based) and
/// the characters of the word at its column, in the agreed position units
/// (the whole line without a column, the file's start for the file as a
/// whole; a column past the line's end, where a missing word would stand,
/// kept as the batch modes give it).
struct FindingRange {
  uint32_t line = 0;
  uint32_t start = 0;
  uint32_t end = 0;
};
FindingRange RangeOfFinding(const Document& doc, const Finding& f);

/// The finding as the protocol's Diagnostic, at its RangeOfFinding.
json DiagnosticJson(const Document& doc, const Finding& f);

}  // namespace lsp
