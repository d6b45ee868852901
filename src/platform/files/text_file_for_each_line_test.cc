// The compiler's line reader, TextFile::ForEachLine, case by case: its fast
// path takes the lines that lie whole in a buffer load straight from the map
// of line ends, its slow path the rest (a line across two loads, a CR that
// ends a load, Ctrl-Z, the end). Each case gives the lines it must hand on,
// and ReadLine until Eof must read the same.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/text_file.h"

namespace platform {
namespace {

constexpr size_t kLoad = 65536;  // the bytes of one buffer load

std::vector<std::string> ForEachLineOf(std::string_view bytes, size_t max_chars) {
  TextFile file;
  file.OpenMemory(bytes);
  std::vector<std::string> lines;
  EXPECT_TRUE(file.ForEachLine(max_chars, [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  }));
  EXPECT_FALSE(file.ReadError());
  return lines;
}

std::vector<std::string> ReadLineOf(std::string_view bytes, size_t max_chars) {
  TextFile file;
  file.OpenMemory(bytes);
  std::vector<std::string> lines;
  std::string line;
  while (!file.Eof()) {
    file.ReadLine(&line, max_chars);
    lines.push_back(line);
  }
  return lines;
}

// n lines "y" with LF, then the tail: the tail's first byte is byte 2n.
std::string AfterLines(size_t n, std::string_view tail) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += "y\n";
  return s + std::string(tail);
}
std::vector<std::string> Ys(size_t n, std::vector<std::string> rest) {
  std::vector<std::string> lines(n, "y");
  lines.insert(lines.end(), rest.begin(), rest.end());
  return lines;
}

TEST(TextFileForEachLineTest, HandsOnEveryLineAsReadLineReadsIt) {
  const size_t half = kLoad / 2;  // lines "y\n" up to the load's end
  struct Case {
    const char* name;
    std::string bytes;
    size_t max_chars;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"nothing", "", 255, {}},
      {"one line without an end", "4C 2", 255, {"4C 2"}},
      {"CR LF", "ab\r\ncd\r\n", 255, {"ab", "cd"}},
      {"LF", "ab\ncd\n", 255, {"ab", "cd"}},
      {"lone CR", "ab\rcd\r", 255, {"ab", "cd"}},
      {"mixed, blank lines", "a\r\nb\nc\rd\n\r\n\re", 255, {"a", "b", "c", "d", "", "", "e"}},
      {"Ctrl-Z ends the data",
       "ab\ncd\x1A"
       "ef\n",
       255,
       {"ab", "cd"}},
      {"Ctrl-Z first",
       "\x1A"
       "ab\n",
       255,
       {}},
      {"long lines are cut", "abcdef\nxy\nabc", 3, {"abc", "xy", "abc"}},
      {"a cut line across its end", "abcdef\r\nxy", 4, {"abcd", "xy"}},
      {"a line across two loads", AfterLines(half - 1, "abcd\nw"), 255,
       Ys(half - 1, {"abcd", "w"})},
      {"CR LF across two loads", AfterLines(half - 1, "z\r\nw"), 255, Ys(half - 1, {"z", "w"})},
      {"a lone CR ends the load", AfterLines(half - 1, "z\rw"), 255, Ys(half - 1, {"z", "w"})},
      {"the load ends on a line end", AfterLines(half, "w\n"), 255, Ys(half, {"w"})},
      {"a line longer than a load",
       "a\n" + std::string(kLoad + 10, 'x') + "\nb",
       255,
       {"a", std::string(255, 'x'), "b"}},
      {"Ctrl-Z in the second load", AfterLines(half + 5, "w\x1Az\n"), 255, Ys(half + 5, {"w"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ForEachLineOf(c.bytes, c.max_chars), c.lines);
    EXPECT_EQ(ReadLineOf(c.bytes, c.max_chars), c.lines);
  }
}

// A reader that stops is where it stopped: the next call goes on with the
// line after, on the fast path as on the slow one.
TEST(TextFileForEachLineTest, GoesOnAfterTheLineItStoppedAt) {
  const std::string bytes = AfterLines(kLoad / 2 - 1, "last\r\nw\n");
  for (const size_t stop_after : {size_t{1}, size_t{500}, kLoad / 2, kLoad / 2 + 1}) {
    SCOPED_TRACE(stop_after);
    TextFile file;
    file.OpenMemory(bytes);
    std::vector<std::string> lines;
    auto take = [&](std::string_view line) {
      lines.emplace_back(line);
      return lines.size() != stop_after;
    };
    const bool stopped = !file.ForEachLine(255, take);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(lines.size(), stop_after);
    EXPECT_TRUE(file.ForEachLine(255, take));
    EXPECT_EQ(lines, Ys(kLoad / 2 - 1, {"last", "w"}));
  }
}

}  // namespace
}  // namespace platform
