#include "importers/abc_score.h"

namespace abc {

std::vector<Item> Unrolled(const std::vector<Item>& items) {
  std::vector<Item> out, section;
  int ending = 0;
  std::vector<int> endings;  // each item of the section: its ending
  for (const Item& item : items) {
    switch (item.kind) {
      case Item::kRepeatStart:
        out.insert(out.end(), section.begin(), section.end());
        section.clear();
        endings.clear();
        ending = 0;
        break;
      case Item::kEnding:
        ending = item.ending;
        break;
      case Item::kRepeatEnd:
        out.insert(out.end(), section.begin(), section.end());
        for (size_t i = 0; i < section.size(); ++i) {
          if (endings[i] == 0) out.push_back(section[i]);
        }
        section.clear();
        endings.clear();
        ending = 0;
        break;
      case Item::kSound:
      case Item::kTempo:
        section.push_back(item);
        endings.push_back(ending);
        break;
    }
  }
  out.insert(out.end(), section.begin(), section.end());
  return out;
}

}  // namespace abc
