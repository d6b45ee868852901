#include "formats/repeat_fold.h"

#include <algorithm>
#include <unordered_map>

namespace {

struct Folder {
  const std::vector<uint64_t>& tokens;
  std::vector<uint32_t> next_same;  // the next index of the same token, or the end
  std::vector<FoldItem>* out;

  bool SameBlock(size_t a, size_t b, size_t length) const {
    return std::equal(tokens.begin() + a, tokens.begin() + a + length, tokens.begin() + b);
  }

  // Folds tokens lo .. hi - 1, inside `depth` blocks.
  void Fold(size_t lo, size_t hi, int depth) {
    size_t i = lo;
    while (i < hi) {
      size_t best_length = 0;
      size_t best_count = 0;
      int64_t best_saving = 0;
      if (depth < kMaxFoldDepth) {
        for (size_t j = next_same[i]; j < hi && j - i <= kMaxFoldBlock; j = next_same[j]) {
          const size_t length = j - i;
          if (j + length > hi) break;
          if (!SameBlock(i, j, length)) continue;
          size_t count = 2;
          while (count <= kMaxRepeatCount && i + (count + 1) * length <= hi &&
                 SameBlock(i, i + count * length, length)) {
            ++count;
          }
          const int64_t saving =
              static_cast<int64_t>((count - 1) * length) - 2;  // REPEAT and ENDREP
          if (saving > best_saving) {
            best_saving = saving;
            best_length = length;
            best_count = count;
          }
        }
      }
      if (best_saving <= 0) {
        out->push_back({FoldItem::kToken, tokens[i]});
        ++i;
        continue;
      }
      out->push_back({FoldItem::kRepeat, best_count - 1});
      Fold(i, i + best_length, depth + 1);
      out->push_back({FoldItem::kEndRep, 0});
      i += best_count * best_length;
    }
  }
};

}  // namespace

std::vector<FoldItem> FoldRepeats(const std::vector<uint64_t>& tokens) {
  std::vector<FoldItem> out;
  Folder folder{tokens, std::vector<uint32_t>(tokens.size()), &out};
  std::unordered_map<uint64_t, uint32_t> later;
  const auto n = static_cast<uint32_t>(tokens.size());
  for (uint32_t k = n; k-- > 0;) {
    auto [it, fresh] = later.try_emplace(tokens[k], n);
    folder.next_same[k] = it->second;
    it->second = k;
  }
  folder.Fold(0, tokens.size(), 0);
  return out;
}
