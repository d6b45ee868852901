#include "importers/repeat_fold.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Tokens as letters; the fold as text: "2(AB)" is REPEAT 2, A, B, ENDREP.
std::vector<uint64_t> Tokens(const std::string& s) { return {s.begin(), s.end()}; }

std::string Shown(const std::vector<FoldItem>& items) {
  std::string s;
  for (const FoldItem& i : items) {
    if (i.kind == FoldItem::kRepeat) s += std::to_string(i.value) + "(";
    if (i.kind == FoldItem::kEndRep) s += ")";
    if (i.kind == FoldItem::kToken) s += static_cast<char>(i.value);
  }
  return s;
}

// The tokens the player plays from the items, and the deepest nesting.
std::vector<uint64_t> Played(const std::vector<FoldItem>& items, size_t* at, int depth,
                             int* deepest) {
  std::vector<uint64_t> out;
  *deepest = std::max(*deepest, depth);
  while (*at < items.size()) {
    const FoldItem item = items[(*at)++];
    if (item.kind == FoldItem::kEndRep) return out;
    if (item.kind == FoldItem::kToken) {
      out.push_back(item.value);
      continue;
    }
    const std::vector<uint64_t> body = Played(items, at, depth + 1, deepest);
    for (uint64_t k = 0; k <= item.value; ++k) out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

TEST(RepeatFoldTest, BlocksBackToBack) {
  struct Case {
    const char* tokens;
    const char* folded;
  } cases[] = {
      {"", ""},
      {"ABC", "ABC"},
      {"AAA", "AAA"},  // REPEAT and ENDREP would cost what they save
      {"AAAA", "3(A)"},
      {"ABAB", "ABAB"},      // 4 phases either way
      {"ABCABC", "1(ABC)"},  // 5 for 6
      {"ABCABCABC", "2(ABC)"},
      {"XABABABABY", "X3(AB)Y"},
      {"AAAABAAAAB", "1(3(A)B)"},  // nested
      {"ABCDABCDE", "1(ABCD)E"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shown(FoldRepeats(Tokens(c.tokens))), c.folded) << c.tokens;
  }
}

// Whatever the tokens, the folded items play them exactly, never take more
// phases, and nest no deeper than the player's ten frames.
TEST(RepeatFoldTest, PlaysTheTokensInFewerPhases) {
  std::mt19937 random(23);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint64_t> tokens;
    // Phrases of a few letters, repeated a few times, and nested.
    const int phrases = 1 + static_cast<int>(random() % 30);
    for (int p = 0; p < phrases; ++p) {
      std::vector<uint64_t> phrase;
      const int length = 1 + static_cast<int>(random() % 6);
      for (int k = 0; k < length; ++k) phrase.push_back('A' + random() % 4);
      const int times = 1 + static_cast<int>(random() % 5);
      for (int t = 0; t < times; ++t) tokens.insert(tokens.end(), phrase.begin(), phrase.end());
    }
    const std::vector<FoldItem> folded = FoldRepeats(tokens);
    size_t at = 0;
    int deepest = 0;
    EXPECT_EQ(Played(folded, &at, 0, &deepest), tokens) << round;
    EXPECT_LE(folded.size(), tokens.size()) << round;
    EXPECT_LE(deepest, kMaxFoldDepth) << round;
  }
}

TEST(RepeatFoldTest, ARunLongerThanARepeatCountHolds) {
  const std::vector<uint64_t> tokens(200000, 'A');
  const std::vector<FoldItem> folded = FoldRepeats(tokens);
  size_t at = 0;
  int deepest = 0;
  EXPECT_EQ(Played(folded, &at, 0, &deepest), tokens);
  for (const FoldItem& i : folded) {
    if (i.kind == FoldItem::kRepeat) {
      EXPECT_LE(i.value, kMaxRepeatCount);
    }
  }
}

}  // namespace
