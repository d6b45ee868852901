#include "compiler/source_lines.h"

#include "platform/pc/cp437.h"
#include "toolkit/text.h"
#include "tune/phase.h"

namespace {

// Tabs are turned into blanks before the line is trimmed and split, so both
// separate words alike; no other character does ("4C+,8" is one word).
bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

// The left trim of the toolkit: every leading blank goes except the last
// character, so a text of blanks only keeps one blank; cut to 100.
std::string_view TrimLeftView(std::string_view text) {
  size_t pos = 0;
  while (pos + 1 < text.size() && IsSeparator(text[pos])) ++pos;
  return text.substr(pos, kLineCut);
}

constexpr int kMaxRegister = 15;  // a phase's register field holds 1..15

}  // namespace

// Works on a view of the line with the toolkit's trimming rules instead of
// building trimmed copies, so a line costs no allocation. The steps are kept
// as they are, down to their quirk: a line cut at 100 characters inside a run
// of blanks ends with one empty word, which counts towards the 10.
void SourceLines::StoreWord(int index, std::string_view word) {
  std::string& out = LineWords[index];
  out.assign(word);  // reuses the entry's buffer: no allocation per line
  for (char& c : out) c = platform::AsciiUpper(c);
}

uint8_t SourceLines::SplitLine(std::string_view line) {
  FirstWord(line);
  return SplitRest(line);
}

uint8_t SourceLines::SplitRest(std::string_view line) {
  size_t end = line.size();
  while (end > 0 && IsSeparator(line[end - 1])) --end;
  std::string_view rest = TrimLeftView(line.substr(0, end));
  if (rest.empty() || rest[0] == ';') return 0;

  while (!rest.empty() && WordCount < kMaxWords) {
    size_t blank = 0;
    while (blank < rest.size() && !IsSeparator(rest[blank])) ++blank;
    // The first word is the one FirstWord stored.
    if (++WordCount > 1) StoreWord(WordCount, rest.substr(0, blank));
    rest = blank < rest.size() ? TrimLeftView(rest.substr(blank + 1)) : std::string_view();
  }
  return WordCount;
}

std::string_view SourceLines::FirstWord(std::string_view line) {
  for (int i = 1; i <= WordCount; ++i) LineWords[i].clear();
  // A line whose rest was never split may have left its first word alone.
  LineWords[1].clear();
  WordCount = 0;
  size_t start = 0;
  while (start < line.size() && IsSeparator(line[start])) ++start;
  if (start == line.size() || line[start] == ';') return {};
  size_t length = 0;
  while (start + length < line.size() && length < kLineCut && !IsSeparator(line[start + length])) {
    ++length;
  }
  StoreWord(1, line.substr(start, length));
  return LineWords[1];
}

uint16_t SourceLines::LabelValue(std::string_view word) const {
  for (int i = 0; i < LabelCount; ++i) {
    if (LabelTable[i].Name == word) return LabelTable[i].Value;
  }
  return 0;
}

bool SourceLines::DefineLabel(std::string_view word, uint16_t value) {
  if (LabelCount >= kMaxLabels) return false;
  LabelTable[LabelCount].Name.assign(word.substr(0, kLabelNameMax));
  LabelTable[LabelCount].Value = value;
  ++LabelCount;
  return true;
}

uint16_t LabelValueIn(const std::vector<LabelEntry>& labels, std::string_view word) {
  for (const LabelEntry& label : labels) {
    if (label.Name == word) return label.Value;
  }
  return 0;
}

uint8_t RegisterNumber(std::string_view word) {
  if (word.empty() || word[0] != 'X') return 0;
  const int32_t number = StrToNum(word.substr(1));
  if (number < 1 || number > kMaxRegister) return 0;
  return static_cast<uint8_t>(number);
}

uint8_t SpeedValue(std::string_view word) {
  for (int i = 0; i < kSpeedCount; ++i) {
    if (kSpeedNames[i] == word) return static_cast<uint8_t>(HYPERFAST + i);
  }
  return NORMAL;
}
