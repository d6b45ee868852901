// A document compiled as the batch modes compile its file: the same compile
// (CompileText, from the editor's bytes), the same diagnostics in the same
// order, kept with the document beside its phases and its phase-to-line map,
// so each document keeps its own while others are compiled.
#pragma once

#include "lsp/documents.h"

namespace lsp {

/// Compiles the document's text; its last compile becomes this one.
void CompileDocument(Document& doc);

}  // namespace lsp
