#include "writers/export_banner.h"

#include "toolkit/credits.h"
#include "toolkit/text.h"

namespace {

constexpr int kBannerWidth = 73;
constexpr int kBannerText = 70;

std::string CommentSafe(std::string_view name, std::string_view close) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    out += static_cast<unsigned char>(name[i]) < 0x20 ? '?' : name[i];
    if (name.substr(i, close.size()) == close) out += ' ';
  }
  return out;
}

}  // namespace

std::vector<std::string> ExportBanner(std::string_view open, std::string_view close,
                                      std::string_view name) {
  const std::string o(open);
  const std::string c(close);
  auto text = [&](std::string_view words) {
    return o + "  " + PadStr(words, kBannerText) + " " + c;
  };
  const std::string rule = o + CharStr('*', kBannerWidth) + c;
  const std::string empty = o + SpaceStr(kBannerWidth) + c;
  return {
      rule,
      empty,
      text("Plima data from file " + CommentSafe(name, close)),
      empty,
      text("Compiled with " + GetProgName() + ", the " + GetProgTitle() + " v" + GetProgVersion()),
      text("         for The PLIMA    Unit, v1.10"),
      empty,
      rule};
}
