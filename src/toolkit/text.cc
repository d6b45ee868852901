#include "toolkit/text.h"

#include <algorithm>

#include "platform/files/dos_path.h"
#include "platform/files/dos_search.h"

namespace {

constexpr size_t kTrimCut = 100;
constexpr int kNumField = 20;

// The directory search record of FileExists: written by every call, read by
// nobody, as the DOS search record was.
platform::SearchRec file_exists_rec;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string UpperStr(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = platform::AsciiUpper(c);
  return s;
}

std::string CharStr(char c, int count) { return std::string(std::max(count, 0), c); }

std::string SpaceStr(int count) { return CharStr(' ', count); }

std::string PadStr(std::string_view text, int count) {
  std::string s(std::max(count, 0), ' ');
  std::copy_n(text.begin(), std::min(text.size(), s.size()), s.begin());
  return s;
}

std::string NumStr(int32_t value, int width) {
  std::string digits = std::to_string(value);
  std::string field = std::string(kNumField - digits.size(), ' ') + digits;
  int start = std::max(kNumField - width, 0);  // position 21 - width, 0-based
  return field.substr(start, std::max(std::min(width, kNumField), 0));
}

int32_t StrToNum(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size()) return 0;
  uint32_t magnitude = 0;
  if (text[i] == '$') {
    if (++i >= text.size()) return 0;
    int bits = 0;  // significant bits so far
    for (; i < text.size(); ++i) {
      int d = HexDigit(text[i]);
      if (d < 0) return 0;
      if (magnitude != 0 || d != 0) {
        bits = magnitude == 0 ? (d >= 8 ? 4 : d >= 4 ? 3 : d >= 2 ? 2 : 1) : bits + 4;
        if (bits > 32) return 0;
      }
      magnitude = (magnitude << 4) | static_cast<uint32_t>(d);
    }
  } else {
    uint64_t decimal = 0;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return 0;
      decimal = decimal * 10 + static_cast<uint64_t>(text[i] - '0');
      if (decimal > 0x7FFFFFFFu) return 0;
    }
    magnitude = static_cast<uint32_t>(decimal);
  }
  // Two's complement, as the 32-bit register held it: "$FFFFFFFF" is -1.
  uint32_t bits = negative ? 0u - magnitude : magnitude;
  return static_cast<int32_t>(bits);
}

std::string TrimLeft(std::string_view text) {
  size_t pos = 0;
  while (pos + 1 < text.size() && text[pos] == ' ') ++pos;
  return std::string(text.substr(pos, kTrimCut));
}

std::string TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string TrimBoth(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::string CutForMessage(std::string_view word) {
  constexpr size_t kShown = 30;
  if (word.size() > kShown) return std::string(word.substr(0, kShown)) + "...";
  return std::string(word);
}

bool IsBlank(std::string_view text) { return TrimRight(text).empty(); }

std::string ExtOf(std::string_view path) { return platform::SplitPath(path).ext.substr(0, 4); }

bool FileExists(std::string_view path) {
  constexpr uint8_t kMask =
      platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrArchive;
  return platform::FindFirst(path, kMask, &file_exists_rec) == 0;
}
