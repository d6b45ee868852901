// The document's outline: its REPEAT blocks, nested as they nest, and its
// labels inside the block they stand in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lsp/documents.h"

namespace lsp {

struct OutlineItem {
  std::string name;                // ":TOP", "REPEAT 3"
  std::string detail;              // "line 4", "plays 4 times"
  bool block;                      // a REPEAT block (else a label)
  uint32_t first_line, last_line;  // 0-based, whole lines
  uint32_t name_line;              // the line of the label or the REPEAT
  size_t name_byte, name_length;   // the word that names it
  std::vector<OutlineItem> children;
};

/// The outline; a block left open reaches to the last line.
std::vector<OutlineItem> Outline(const Document& doc);

}  // namespace lsp
