// The fold of a long melody into the language's own REPEAT blocks, so that a
// tune whose phrases repeat fits the table where its unrolled form would not.
//
// The melody is a row of tokens (a note or a pause with its length, each one
// phase). Where a block of tokens comes back to back r times, it becomes
// REPEAT r - 1, the block once, ENDREP: 2 + the block's phases instead of
// r times them. From left to right, the fold takes at each token the block
// that saves the most phases (none when nothing saves any) and folds that
// block's own body the same way, one level deeper, to the player's ten
// repeat frames. Candidate blocks start where the token and the one after it
// come again, at most kMaxFoldBlock tokens on (or the token itself at once),
// so the fold costs a few comparisons a token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/// The longest block the fold looks for, in tokens.
constexpr size_t kMaxFoldBlock = 512;
/// The deepest nesting of REPEAT blocks: the player's repeat frames.
constexpr int kMaxFoldDepth = 10;
/// The most a REPEAT count holds (a phase's 16-bit Duration).
constexpr uint32_t kMaxRepeatCount = 65535;

/// One element of the folded melody: a token, or a block's start or end.
struct FoldItem {
  enum Kind : uint8_t { kToken, kRepeat, kEndRep } kind;
  uint64_t value;  // kToken: the token; kRepeat: the REPEAT count (plays + 1)
};

/// Folds the tokens; the result has one item a phase.
std::vector<FoldItem> FoldRepeats(const std::vector<uint64_t>& tokens);
