#include "platform/files/text_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "platform/files/dos_path.h"
#include "platform/files/dos_search.h"
#include "platform/files/files_seams.h"
#include "platform/files/output_file.h"
#include "testing/dos_files_fixture.h"
#include "testing/scratch_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Reads every line through ReadLine until Eof (the compile reads with
// ForEachLine).
std::vector<std::string> ReadAll(TextFile& file, size_t max_chars = 255) {
  std::vector<std::string> lines;
  std::string line;
  while (!file.Eof() && lines.size() < 100000) {
    file.ReadLine(&line, max_chars);
    lines.push_back(line);
  }
  return lines;
}

TEST_F(DosFilesTest, TextFileLineEnds) {
  // CR LF straddling the 64 KiB read: 'z' ends at byte 65535 with its CR, the
  // LF is the first byte of the next load.
  std::string straddle;
  for (int i = 0; i < 32767; ++i) straddle += "y\n";
  straddle += "z\r\nw";
  std::vector<std::string> straddle_lines(32767, "y");
  straddle_lines.push_back("z");
  straddle_lines.push_back("w");

  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"LF", "ab\ncd\n", {"ab", "cd"}},
      {"lone CR", "ab\rcd\r", {"ab", "cd"}},
      {"mixed", "a\r\nb\nc\rd\n\re", {"a", "b", "c", "d", "", "e"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"no final newline", "abc", {"abc"}},
      {"final newline", "abc\n", {"abc"}},
      {"empty file", "", {}},
      {"Ctrl-Z ends the data",
       "ab\r\ncd\x1a"
       "ef\r\ngh\r\n",
       {"ab", "cd"}},
      {"Ctrl-Z after a line end", "ab\r\n\x1a\r\n", {"ab"}},
      {"Ctrl-Z first",
       "\x1a"
       "abc",
       {}},
      {"long line cut", std::string(300, 'x') + "\nnext", {std::string(255, 'x'), "next"}},
      {"line over several loads",
       std::string(200000, 'q') + "\r\nnext",
       {std::string(255, 'q'), "next"}},
      {"CR LF across the load boundary", straddle, straddle_lines},
      {"a UTF-8 byte-order mark is skipped", "\xef\xbb\xbfSPEED fast\r\nab", {"SPEED fast", "ab"}},
      {"only a byte-order mark", "\xef\xbb\xbf", {}},
      {"a mark elsewhere is kept", "a\n\xef\xbb\xbf", {"a", "\xef\xbb\xbf"}},
      {"bytes kept as they are",
       std::string("\t\xe4\x84 \x00!\n", 7),
       {std::string("\t\xe4\x84 \x00!", 6)}},
  };
  for (const Case& c : cases) {
    Put("t.mus", c.bytes);
    TextFile file;
    ASSERT_EQ(file.Open(Dos("T.MUS")), 0) << c.label;
    EXPECT_EQ(ReadAll(file), c.lines) << c.label;
    EXPECT_TRUE(file.Eof()) << c.label;
    EXPECT_FALSE(file.ReadError()) << c.label;
    // The same bytes in memory (standard input) read alike, the second pass
    // too.
    TextFile memory;
    ASSERT_EQ(memory.OpenMemory(c.bytes), 0) << c.label;
    EXPECT_EQ(ReadAll(memory), c.lines) << c.label << " (in memory)";
    ASSERT_EQ(memory.Reset(), 0) << c.label;
    EXPECT_EQ(ReadAll(memory), c.lines) << c.label << " (in memory, again)";
    EXPECT_TRUE(memory.Eof()) << c.label;
  }
}

TEST_F(DosFilesTest, TextFileEndResetAndWidth) {
  Put("t.mus", "first line\r\nsecond\r\n");
  TextFile file;
  ASSERT_EQ(file.Open(Dos("T.MUS")), 0);
  EXPECT_EQ(ReadAll(file, 5), (std::vector<std::string>{"first", "secon"}));
  std::string line = "stale";
  file.ReadLine(&line);
  EXPECT_EQ(line, "");  // reading past the end gives empty lines
  EXPECT_TRUE(file.Eof());

  ASSERT_EQ(file.Reset(), 0);
  EXPECT_FALSE(file.Eof());
  file.ReadLine(&line);
  EXPECT_EQ(line, "first line");

  file.Close();
  EXPECT_TRUE(file.Eof());
  ASSERT_EQ(file.Reset(), 0);  // reopens by name
  file.ReadLine(&line);
  EXPECT_EQ(line, "first line");
}

TEST_F(DosFilesTest, TextFileOpenRefusesWhatIsNoRegularFile) {
  Put("tune.mus", "c\n");
  fs::create_directory(Host("Songs"));
  ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0644), 0);
  struct Case {
    std::string dos;
    int code;
  } cases[] = {
      {Dos("TUNE.MUS"), 0},
      {Dos("MISSING.MUS"), kDosFileNotFound},
      {Dos("NOPE\\TUNE.MUS"), kDosPathNotFound},
      {Dos("TUNE.MUS\\X"), kDosPathNotFound},
      {Dos("SONGS"), kDosAccessDenied},
      {Dos("PIPE"), kDosFileNotFound},  // no writer: a blocking open would hang here
      {"/dev/zero", kDosFileNotFound},
      {"/dev/tty", kDosFileNotFound},
  };
  for (const Case& c : cases) {
    TextFile file;
    EXPECT_EQ(file.Open(c.dos), c.code) << c.dos;
    if (c.code != 0) {
      EXPECT_TRUE(file.Eof()) << c.dos;
    }
  }
}

TEST_F(DosFilesTest, TextFileReadErrorEndsTheData) {
  // Reading a process's memory at address 0 fails with EIO.
  TextFile file;
  ASSERT_EQ(file.Open("/proc/self/mem"), 0);
  EXPECT_TRUE(file.Eof());
  EXPECT_TRUE(file.ReadError());
  std::string line = "stale";
  file.ReadLine(&line);
  EXPECT_EQ(line, "");
}

}  // namespace
}  // namespace platform

// The compiler's line reader, TextFile::ForEachLine, case by case: its fast
// path takes the lines that lie whole in a buffer load straight from the map
// of line ends, its slow path the rest (a line across two loads, a CR that
// ends a load, Ctrl-Z, the end). Each case gives the lines it must hand on,
// and ReadLine until Eof must read the same.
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

// The map of line ends made the portable way (every host other than x86-64
// makes it so) and with the vector instructions: the lines of many buffers of
// one to three loads, read by one reader after another as the compiles of one
// process read, must be the lines the rules give (CR LF, LF or a lone CR end
// a line; Ctrl-Z ends the data; a byte-order mark at the start is skipped).
namespace platform {
namespace {

std::vector<std::string> LinesByTheRules(std::string_view bytes, size_t max_chars) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size() && bytes[at] != '\x1A') {
    const size_t end = std::min(bytes.find_first_of("\r\n\x1A", at), bytes.size());
    lines.emplace_back(bytes.substr(at, std::min(end - at, max_chars)));
    if (end == bytes.size() || bytes[end] == '\x1A') break;
    at = end + 1;
    if (bytes[end] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
  }
  return lines;
}

class PortableLineEndMap {
 public:
  explicit PortableLineEndMap(bool portable) { SetPortableLineEndMap(portable); }
  ~PortableLineEndMap() { SetPortableLineEndMap(false); }
};

TEST(TextFileLineEndMapTest, BothMapsReadTheLinesOfEveryLoad) {
  std::mt19937 random(1994);
  std::vector<std::string> buffers;
  for (int i = 0; i < 24; ++i) {
    // Dense line ends first, sparse ones later: a load after a denser one
    // finds the words of the earlier load's ends in its map.
    const size_t size = 1 + random() % (3 * kLoad);
    const unsigned line_end_every = i < 12 ? 3 + i : 40 + 20 * i;
    std::string bytes(size, 'x');
    for (char& c : bytes) {
      const unsigned r = random();
      if (r % line_end_every == 0)
        c = "\r\n\n"[r / line_end_every % 3];
      else
        c = static_cast<char>('a' + r % 26);
    }
    if (i % 8 == 7) bytes[random() % size] = '\x1A';
    buffers.push_back(std::move(bytes));
  }
  for (const bool portable : {false, true}) {
    SCOPED_TRACE(portable ? "portable map" : "vector map");
    PortableLineEndMap map(portable);
    auto file = std::make_unique<TextFile>();  // one reader for all, as one process reads
    for (size_t i = 0; i < buffers.size(); ++i) {
      SCOPED_TRACE(i);
      const std::vector<std::string> want = LinesByTheRules(buffers[i], 255);
      file->OpenMemory(buffers[i]);
      std::vector<std::string> got;
      file->ForEachLine(255, [&](std::string_view line) {
        got.emplace_back(line);
        return true;
      });
      EXPECT_EQ(got, want);
      ASSERT_EQ(file->Reset(), 0);
      EXPECT_EQ(ReadAll(*file), want);
    }
  }
}

}  // namespace
}  // namespace platform
