#include "writers/c_header_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "player/phase_table.h"
#include "tune/phase.h"

namespace {

void LoadPhases(const std::vector<PlimaPhase>& phases) {
  if (PhaseTable == nullptr) AllocatePhaseTable();
  std::fill(PhaseTable, PhaseTable + kPhaseTableSize, PlimaPhase{0, 0, 0});
  std::copy(phases.begin(), phases.end(), PhaseTable + 1);
  PhaseCount = static_cast<uint16_t>(phases.size());
}

// The text from the line that starts with `from` up to the end.
std::string From(const std::string& text, const std::string& from) {
  const size_t at = text.find(from);
  return at == std::string::npos ? "" : text.substr(at);
}

TEST(CHeaderWriter, NamesTheTuneAsACName) {
  const struct {
    const char* source;
    const char* name;
  } cases[] = {
      {"MY-TUNE.MUS", "my_tune"},
      {"C:\\TUNES\\SONG.MUS", "song"},
      {"TUNES/A.B.C", "a_b"},
      {"8BIT.MUS", "_8bit"},
      {"\x82T\x82.MUS", "_t_"},
      {"SPACE TUNE$.MUS", "space_tune_"},
      {"UNDER_SCORE9.MUS", "under_score9"},
      {".MUS", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.name, CTuneName(c.source)) << c.source;
  EXPECT_EQ("C:\\TUNES\\SONG.H", CHeaderFileName("C:\\TUNES\\SONG.MUS"));
  EXPECT_EQ("A:\\X.Y\\TUNE.H", CHeaderFileName("A:\\X.Y\\TUNE"));
}

TEST(CHeaderWriter, HoldsEntryZeroThePhasesAndTheEnd) {
  LoadPhases(
      {{4, 1, 8}, {4, 5, 1000}, {0, 22, 300}, {0, 1, 0}, {6, 12, 65535}, {0, 0, 1}, {1, 1, 1}});
  EXPECT_EQ(
      "enum { my_tune_length = 7 };\n"
      "\n"
      "static const PlimaPhase my_tune_phases[my_tune_length + 2] = {\n"
      "    {0, 0, 0}, {4, 1, 8}, {4, 5, 1000}, {0, 22, 300}, {0, 1, 0}, {6, 12, 65535},\n"
      "    {0, 0, 1}, {1, 1, 1}, {0, 1, 0}};\n"
      "\n"
      "#endif /* PLIMA_TUNE_MY_TUNE_H */\n",
      From(CHeaderText("MY-TUNE.MUS"), "enum"));
  LoadPhases({});
  EXPECT_EQ(
      "enum { e_length = 0 };\n"
      "\n"
      "static const PlimaPhase e_phases[e_length + 2] = {\n"
      "    {0, 0, 0}, {0, 1, 0}};\n",
      From(CHeaderText("E.MUS"), "enum").substr(0, 102));
}

TEST(CHeaderWriter, KeepsTheBannerACommentWhateverTheName) {
  LoadPhases({});
  const std::string text = CHeaderText("A*/B\x01\x82.MUS");
  const std::string line = text.substr(text.find("Plima data"), 40);
  EXPECT_EQ("Plima data from file A* /B?\xC3\xA9.MUS       ", line);
  // Every banner line is 77 characters (the é counts two bytes).
  size_t start = 0;
  for (int i = 0; i < 8; ++i) {
    const size_t end = text.find('\n', start);
    EXPECT_EQ(i == 2 ? 78u : 77u, end - start) << "banner line " << i + 1;
    start = end + 1;
  }
  EXPECT_EQ(std::string::npos, text.find('\r'));
}

}  // namespace
