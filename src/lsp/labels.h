// Labels in a document: where each is defined and where a jump names it.
//
// A label is defined by a line whose first word begins with ":" and has at
// least 2 characters; the compile keeps its first 10 characters, colon
// included, as its name. A jump (JMP's second word, JZ's and JNZ's third)
// names a label by its whole word: it finds the label whose kept name equals
// the word exactly, so a jump that writes a longer name in full finds
// nothing. The server's label features all follow that one rule: a use's
// key is the kept name of a definition and the whole word of a jump.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/documents.h"
#include "lsp/source_words.h"

namespace lsp {

struct LabelUse {
  uint32_t line;  // 0-based
  SourceWord word;
  bool definition;
  std::string key;  // the name it is known by
};

/// Every label definition and every jump's label word, in source order.
std::vector<LabelUse> LabelUses(const Document& doc);

/// The use under the cursor (line 0-based, byte in the line), if any.
std::optional<LabelUse> LabelUseAt(const Document& doc, uint32_t line, size_t byte);

/// The uses that mean the same label as the key (its definitions and jumps).
std::vector<LabelUse> UsesOfKey(const std::vector<LabelUse>& uses, const std::string& key);

/// The name a definition word is kept under: its first 10 characters.
std::string KeptLabelName(std::string_view word);

/// Whether a new label name may be given (by a rename): ":" and 1 to 9 more
/// characters, no blank or tab. False with the reason otherwise.
bool ValidLabelName(std::string_view name, std::string* why);

}  // namespace lsp
