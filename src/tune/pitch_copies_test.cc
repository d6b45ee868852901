// The players outside this program hold their own copies of the note
// frequencies and the timer chip's clock: the DOS unit (dos/plw.pas) and the
// freestanding tick player for firmware (tiny/plima_tick.c). Each is read
// from its source text here and held equal to FreqTable and kPitHz, so an
// edit of one that misses the others fails.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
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

// The numbers of the table that follows head, up to the text that closes it.
std::vector<int> TableAfter(const std::string& text, const std::string& head,
                            const std::string& close) {
  std::vector<int> out;
  const size_t at = text.find(head);
  if (at == std::string::npos) return out;
  const size_t from = at + head.size();
  const std::string body = text.substr(from, text.find(close, from) - from);
  const std::regex number("[0-9]+");
  for (std::sregex_iterator i(body.begin(), body.end(), number), end; i != end; ++i) {
    out.push_back(std::stoi(i->str()));
  }
  return out;
}

TEST(PitchCopies, TheDosUnitAndTheTinyPlayerHoldTheNoteFrequenciesAndTheClock) {
  std::vector<int> want;
  for (const auto& octave : FreqTable) want.insert(want.end(), octave, octave + kNotesPerOctave);
  const struct {
    const char* file;
    const char* head;   // the text just before the table's numbers
    const char* close;  // the text just after them
    const char* clock;  // the clock's figure where the file divides it by a frequency
  } copies[] = {
      {"dos/plw.pas", "FreqTable : ARRAY[1..6, 1..12] OF WORD = (", ");",
       R"(Divisor := ([0-9]+) DIV Hz)"},
      {"tiny/plima_tick.c", "plima_freq[6][12] = {", "};", R"(#define PLIMA_PIT_HZ ([0-9]+)UL)"},
  };
  for (const auto& c : copies) {
    const std::string text = SourceText(c.file);
    ASSERT_FALSE(text.empty()) << c.file;
    EXPECT_EQ(TableAfter(text, c.head, c.close), want) << c.file;
    std::smatch clock;
    ASSERT_TRUE(std::regex_search(text, clock, std::regex(c.clock))) << c.file;
    EXPECT_EQ(std::stoll(clock[1].str()), platform::kPitHz) << c.file;
  }
}

}  // namespace
