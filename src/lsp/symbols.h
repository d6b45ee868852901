// The document's outline: its REPEAT blocks, nested as they nest, and its
// labels inside the block they stand in.
//
// The outline is flat, in the order of the lines: each item says how deep
// it stands, and its parent is the last item before it one level higher.
// Blocks nest as deep as the compile takes them (thousands deep); the
// outline nests them only to kMaxOutlineDepth and lists what lies deeper
// side by side at that depth, so no reader of the outline (nor the JSON of
// it) needs to go deeper.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lsp/documents.h"

namespace lsp {

/// How deep the outline nests: items within more blocks stand at this depth.
constexpr uint32_t kMaxOutlineDepth = 16;

struct OutlineItem {
  std::string name;                // ":TOP", "REPEAT 3"
  std::string detail;              // "line 4", "plays 4 times"
  bool block;                      // a REPEAT block (else a label)
  uint32_t first_line, last_line;  // 0-based, whole lines
  uint32_t name_line;              // the line of the label or the REPEAT
  size_t name_byte, name_length;   // the word that names it
  uint32_t depth;                  // 0 at the top, at most kMaxOutlineDepth
};

/// The outline, in the order of the lines; a block left open reaches to the
/// last line.
std::vector<OutlineItem> Outline(const Document& doc);

}  // namespace lsp
