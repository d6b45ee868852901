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

/// A finding of the document's compile as the protocol's Diagnostic: the
/// range of the word at its column (the whole line without a column, the
/// file's start for the file as a whole), in the agreed position units.
json DiagnosticJson(const Document& doc, const Finding& f);

}  // namespace lsp
