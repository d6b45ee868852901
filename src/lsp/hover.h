// The hover: what the word under the cursor means.
//   a note    "4A: 878.6 Hz, divisor 1358" and its length at the speed in
//             force on that line ("8 units × 3 ticks at NORMAL = 24 ticks =
//             1.318 s"): the tone is the one the speaker sounds, 1193182 Hz
//             divided by the timer chip's integer divisor;
//   a pause   its length the same way;
//   a statement, a speed name, a register: what it does;
//   a label   where it is defined, the phase it stands before, how many jumps
//             go there, and the 10-character rule where it matters.
// The speed in force is the one the last SPEED line above sets (NORMAL at the
// start): the order of the source, as a tune without jumps plays it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lsp/documents.h"
#include "lsp/source_words.h"

namespace lsp {

/// The kinds of text a client shows (the protocol's MarkupKind).
enum class HoverFormat { kMarkdown, kPlainText };

struct Hover {
  std::string text;  // in the format asked
  SourceWord word;   // the word it is about, on the line asked
};

/// The hover at the line (0-based) and byte of the line; none over a blank,
/// a comment or a word that means nothing to the compile.
std::optional<Hover> HoverAt(const Document& doc, uint32_t line, size_t byte,
                             HoverFormat format = HoverFormat::kMarkdown);

/// "24 ticks = 1.318 s": a length in ticks and in seconds at 18.2065 ticks a
/// second.
std::string TicksText(uint32_t ticks);

}  // namespace lsp
