// The canonical form of a source, as the listing (--list) writes one: one
// statement a line, its words in upper case with one blank between them,
// the body of a REPEAT block indented two blanks a level (ten levels at
// most), labels at the start of their line. What the compile ignores is
// kept as written: comment lines (indented with their block), the rest of a
// line from a word that begins with ";", lines that are no statement, and a
// line the compile would not read whole (past its first 100 characters or
// its first 10 words). Blank lines stay, emptied.
#pragma once

#include <optional>
#include <string>

#include "lsp/documents.h"

namespace lsp {

/// The document's text in the canonical form; none, with the reason, when
/// that text would not compile to the tune the document compiles to (the
/// form is checked by compiling both).
std::optional<std::string> FormattedText(const Document& doc, std::string* why);

}  // namespace lsp
