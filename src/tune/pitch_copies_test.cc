// The players outside this program hold their own copies of the note
// frequencies and the timer chip's clock: the DOS unit (dos/plw.pas) and the
// freestanding tick player for firmware (tiny/plima_tick.c). Each is read
// from its source text here and held equal to FreqTable and kPitHz, so an
// edit of one that misses the others fails.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc/tick.h"
#include "tune/pitch.h"

namespace {

std::string SourceText(const std::string& path) {
  std::ifstream in(std::string(DEZAZUR_SOURCE_DIR) + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every run of digits in the text, as numbers.
std::vector<long long> NumbersIn(const std::string& text) {
  std::vector<long long> out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    out.push_back(std::stoll(text.substr(i, end - i)));
    i = end;
  }
  return out;
}

// The numbers of the table that follows head, up to the text that closes it.
std::vector<int> TableAfter(const std::string& text, const std::string& head,
                            const std::string& close) {
  std::vector<int> out;
  const size_t at = text.find(head);
  if (at == std::string::npos) return out;
  const size_t from = at + head.size();
  const std::string body = text.substr(from, text.find(close, from) - from);
  for (long long n : NumbersIn(body)) out.push_back(static_cast<int>(n));
  return out;
}

TEST(PitchCopies, TheDosUnitAndTheTinyPlayerHoldTheNoteFrequenciesAndTheClock) {
  std::vector<int> want;
  for (const auto& octave : FreqTable) want.insert(want.end(), octave, octave + kNotesPerOctave);
  const struct {
    const char* file;
    const char* head;          // the text just before the table's numbers
    const char* close;         // the text just after them
    const char* clock_before;  // the text before the clock's figure, where the file
    const char* clock_after;   // divides it by a frequency, and the text after it
  } copies[] = {
      {"dos/plw.pas", "FreqTable : ARRAY[1..6, 1..12] OF WORD = (", ");", "Divisor := ", " DIV Hz"},
      {"tiny/plima_tick.c", "plima_freq[6][12] = {", "};", "#define PLIMA_PIT_HZ ", "UL"},
  };
  for (const auto& c : copies) {
    const std::string text = SourceText(c.file);
    ASSERT_FALSE(text.empty()) << c.file;
    EXPECT_EQ(TableAfter(text, c.head, c.close), want) << c.file;
    const size_t at = text.find(c.clock_before);
    ASSERT_NE(at, std::string::npos) << c.file;
    const size_t from = at + std::string(c.clock_before).size();
    const size_t to = text.find(c.clock_after, from);
    ASSERT_NE(to, std::string::npos) << c.file;
    const std::vector<long long> clock = NumbersIn(text.substr(from, to - from));
    ASSERT_EQ(clock.size(), 1u) << c.file;
    EXPECT_EQ(clock[0], platform::kPitHz) << c.file;
  }
}

}  // namespace
