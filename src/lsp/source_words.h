// The words of a document's line, where they stand: the compiler's own line
// splitter (SplitLine) gives the words, upper case, at most 10, only the
// first 100 characters from the first non-blank one; the compiler's word
// columns give where each begins. So the server sees a line exactly as the
// compile does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lsp {

struct SourceWord {
  size_t byte;       // where it begins in the line
  size_t length;     // its bytes in the line
  std::string text;  // upper case, as the compile reads it
};

/// The words of the line (none for a blank or comment line).
std::vector<SourceWord> WordsOfLine(std::string_view line);

/// The index of the word under a cursor at byte `byte` (a cursor just after a
/// word's last character is on it), or -1.
int WordAt(const std::vector<SourceWord>& words, size_t byte);

/// True for a line whose first non-blank character is ";".
bool IsCommentLine(std::string_view line);

}  // namespace lsp
