#include "importers/repeat_fold.h"

#include <algorithm>
#include <unordered_map>

namespace {

struct Folder {
  const std::vector<uint64_t>& tokens;
  std::vector<uint32_t> next_pair;  // the next index of the same two tokens, or the end
  std::vector<FoldItem>* out;

  bool SameBlock(size_t a, size_t b, size_t length) const {
    // Most candidates differ within a token or two: no call for them.
    const uint64_t* x = tokens.data() + a;
    const uint64_t* y = tokens.data() + b;
    for (size_t k = 0; k < length; ++k) {
      if (x[k] != y[k]) return false;
    }
    return true;
  }

  // Folds tokens lo .. hi - 1, inside `depth` blocks.
  void Fold(size_t lo, size_t hi, int depth) {
    size_t i = lo;
    while (i < hi) {
      size_t best_length = 0;
      size_t best_count = 0;
      int64_t best_saving = 0;
      if (depth < kMaxFoldDepth) {
        // A block of one token: its run. Longer blocks start where the
        // token and the one after it come again.
        auto consider = [&](size_t length) {
          if (i + 2 * length > hi || !SameBlock(i, i + length, length)) return;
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
        };
        consider(1);
        for (size_t j = next_pair[i]; j < hi && j - i <= kMaxFoldBlock; j = next_pair[j]) {
          if (j - i >= 2) consider(j - i);
          if (j + (j - i) > hi) break;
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
  // The pairs of tokens hashed; a clash only costs a comparison.
  std::unordered_map<uint64_t, uint32_t> later;
  const auto n = static_cast<uint32_t>(tokens.size());
  for (uint32_t k = n; k-- > 0;) {
    const uint64_t next = k + 1 < n ? tokens[k + 1] : ~uint64_t{0};
    const uint64_t pair = tokens[k] * 0x9E3779B97F4A7C15ull ^ (next + (next << 29) + (next >> 7));
    auto [it, fresh] = later.try_emplace(pair, n);
    folder.next_pair[k] = it->second;
    it->second = k;
  }
  folder.Fold(0, tokens.size(), 0);
  return out;
}
