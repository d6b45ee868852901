// The documents the client has open: their text as the editor holds it, and
// what the last compile of that text gave.
//
// The client owns the text: it sends it whole at didOpen and every change
// after (whole or as ranges); the server keeps it and never reads the file
// on disk. Lines end at LF, CR LF or a lone CR, as for the compiler and the
// protocol alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/diagnostics.h"
#include "tune/phase.h"

namespace lsp {

/// One diagnostic of a compile, kept as the batch modes keep it: the
/// compiler's kind, line (1-based, 0 for the file as a whole), column
/// (1-based byte, 0 for none) and its text as they print it (UTF-8).
using Finding = KeptDiagnostic;

struct Document {
  std::string uri;
  int64_t version = 0;
  std::string text;
  /// The byte where each line begins; one entry at least.
  std::vector<size_t> line_starts;

  // The last compile of the text.
  bool compiled = false;
  std::vector<PlimaPhase> table;  // kPhaseTableSize entries; 1..count hold the tune
  uint16_t count = 0;
  std::vector<uint32_t> phase_lines;  // the source line (1-based) of phases 0..count
  std::vector<Finding> findings;      // in the batch modes' order
};

/// Opens (or opens again) the document with its text.
Document& OpenDocument(const std::string& uri, std::string text, int64_t version);
/// The open document of that URI, or null.
Document* FindDocument(const std::string& uri);
/// Forgets it.
void CloseDocument(const std::string& uri);

/// The number of lines (a text ending in a line end has an empty last line).
uint32_t LineCount(const Document& doc);
/// Line n (0-based) without its line end; empty past the last.
std::string_view LineText(const Document& doc, uint32_t line);
/// The byte offset in the text of a protocol position (clamped into it).
size_t OffsetOf(const Document& doc, uint32_t line, uint32_t character);
/// Replaces the bytes [from, to) of the text.
void ReplaceText(Document& doc, size_t from, size_t to, std::string_view with);
/// The whole text changed (a change without a range, a save with its
/// text): the index mended around the bytes that differ.
void SetText(Document& doc, std::string_view text);

}  // namespace lsp
