// The completion list: what may stand at the cursor's word of a line.
//   the first word   the statements;
//   after SPEED      the speed names;
//   after MOV, INC, DEC, JZ, JNZ   the registers X1..X15;
//   a jump's label   the labels defined in the document, by the names jumps
//                    find them by (their first 10 characters).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lsp/documents.h"

namespace lsp {

struct CompletionEntry {
  std::string label;
  int kind;  // the protocol's CompletionItemKind
  std::string detail;
};

/// The entries for the cursor at the line (0-based) and byte of the line.
std::vector<CompletionEntry> CompletionsAt(const Document& doc, uint32_t line, size_t byte);

}  // namespace lsp
