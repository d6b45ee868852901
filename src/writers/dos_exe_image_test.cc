#include "writers/dos_exe_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tune/phase.h"

namespace {

std::string Word(uint16_t w) { return {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; }

std::string Phase(const PlimaPhase& p) {
  return std::string{static_cast<char>(p.Octave), static_cast<char>(p.Note)} + Word(p.Duration);
}

// A player as the compiler lays it out: an MZ file with the block somewhere
// in its data, its text and phases as `text` and `phases` give them (the
// built player's are zero), bytes of the program on both sides.
std::string Stub(uint16_t text_room, uint16_t phase_room, uint16_t count = 0,
                 const std::string& text = "", const std::vector<PlimaPhase>& phases = {}) {
  std::string s = "MZ" + std::string(30, '\x11') + "code" + std::string(kDosPlayerMark);
  s += Word(text_room) + Word(phase_room) + Word(count) + Word(static_cast<uint16_t>(text.size()));
  s += text + std::string(text_room - text.size(), '\0');
  for (size_t i = 0; i < phase_room + 2u; ++i)
    s += Phase(i < phases.size() ? phases[i] : PlimaPhase{});
  return s + "after the block";
}

// A table as the compiler leaves it: entry 0 zero, the phases from 1.
std::vector<PlimaPhase> Table(std::vector<PlimaPhase> phases) {
  phases.insert(phases.begin(), PlimaPhase{0, 0, 0});
  return phases;
}

constexpr PlimaPhase kEnd = ControlPhase(kEndPlw, 0, 0);

TEST(FillDosPlayerTest, PutsTheCountTheTextAndThePhasesIntoTheBlockAlone) {
  struct Case {
    const char* what;
    std::vector<PlimaPhase> phases;
    std::string text;
  } cases[] = {
      {"a note and a control phase", {{4, 10, 300}, ControlPhase(kMov, 15, 65535)}, "Play A"},
      {"no phases: the end phase in entry 1", {}, "Play B."},
      {"the phase room full: the end phase in the last entry",
       {{1, 1, 1}, {2, 2, 2}, {6, 12, 9}},
       "12345678"},
      {"an empty text", {{3, 3, 3}}, ""},
  };
  for (const Case& c : cases) {
    const std::vector<PlimaPhase> table = Table(c.phases);
    std::vector<PlimaPhase> block = table;
    block.push_back(kEnd);
    std::string exe;
    std::string why;
    ASSERT_TRUE(FillDosPlayer(Stub(8, 3), table.data(), static_cast<int>(c.phases.size()), c.text,
                              &exe, &why))
        << c.what << ": " << why;
    EXPECT_EQ(exe, Stub(8, 3, static_cast<uint16_t>(c.phases.size()), c.text, block)) << c.what;
  }
}

TEST(FillDosPlayerTest, LeavesNothingOfAnEarlierTune) {
  const std::vector<PlimaPhase> first = Table({{4, 1, 8}, {4, 5, 8}, {4, 8, 8}});
  const std::vector<PlimaPhase> second = Table({{5, 1, 2}});
  std::string once, twice, why;
  ASSERT_TRUE(FillDosPlayer(Stub(16, 5), first.data(), 3, "Playing LONG.MUS", &once, &why));
  ASSERT_TRUE(FillDosPlayer(once, second.data(), 1, "Playing S", &twice, &why));
  std::string fresh;
  ASSERT_TRUE(FillDosPlayer(Stub(16, 5), second.data(), 1, "Playing S", &fresh, &why));
  EXPECT_EQ(twice, fresh);
}

TEST(FillDosPlayerTest, RefusesWhatDoesNotFitAndLeavesTheOutputAlone) {
  const std::vector<PlimaPhase> table = Table({{4, 1, 8}, {4, 5, 8}, {4, 8, 8}, {4, 10, 8}});
  const std::string good = Stub(8, 3);
  const std::string mark(kDosPlayerMark);
  struct Case {
    const char* what;
    std::string stub;
    int count;
    std::string text;
    std::string says;
  } cases[] = {
      {"no block", "MZ" + std::string(2000, '\0'), 1, "", "not one tune block"},
      {"two blocks", good + good, 1, "", "not one tune block"},
      {"not a DOS program", "XY" + good.substr(2), 1, "", "not one tune block"},
      {"the block's header cut", good.substr(0, good.find(mark) + 20), 1, "", "cut short"},
      {"the phases cut", good.substr(0, good.size() - 20), 1, "", "cut short"},
      {"more phases than the room", good, 4, "", "4 phases, the ready DOS player room for 3"},
      {"a text longer than the room", good, 1, "123456789", "9 characters, has room for 8"},
  };
  for (const Case& c : cases) {
    std::string exe = "untouched";
    std::string why;
    EXPECT_FALSE(FillDosPlayer(c.stub, table.data(), c.count, c.text, &exe, &why)) << c.what;
    EXPECT_EQ(exe, "untouched") << c.what;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
  }
}

}  // namespace
