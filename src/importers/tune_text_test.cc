#include "importers/tune_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Statements(const TuneText& t) {
  std::string s = t.statements;
  for (char& c : s) c = c == '\n' ? '/' : c;
  return s;
}

// The MIDI notes of the player's tones: octave 1 C is 36, octave 3 A 69,
// octave 6 H 107, the inverse of the MIDI export's mapping.
TEST(TuneTextTest, ThePlayersNotes) {
  struct Case {
    int midi, octave, note;
  } cases[] = {{36, 1, 1}, {60, 3, 1}, {69, 3, 10}, {70, 3, 11}, {107, 6, 12}};
  for (const Case& c : cases) {
    int octave = 0, note = 0;
    PlayerNoteOfMidi(c.midi, &octave, &note);
    EXPECT_EQ(octave, c.octave) << c.midi;
    EXPECT_EQ(note, c.note) << c.midi;
  }
}

TEST(TuneTextTest, TheSlowestSpeedThatDividesEveryLength) {
  struct Case {
    Melody melody;
    const char* statements;
  } cases[] = {
      {{{{0, 10, 60}, {15, 20, 62}}, 25}, "SPEED SLOWEST/3C 2/P 1/3D 1/P 1/ENDPLW/"},
      {{{{0, 12, 60}, {12, 18, 60}}, 18}, "SPEED HYPERSLOW/3C 2/3C 1/ENDPLW/"},
      {{{{0, 7, 69}}, 7}, "SPEED HYPERFAST/3A 7/ENDPLW/"},
      {{{{3, 11, 69}}, 11}, "SPEED HYPERFAST/P 3/3A 8/ENDPLW/"},
      // A note longer than 65535 units is struck again after each 65535.
      {{{{0, 65536 * 6 + 6, 69}}, 65536 * 6 + 6}, "SPEED HYPERSLOW/3A 65535/3A 2/ENDPLW/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Statements(MakeTuneText(c.melody, {})), c.statements);
  }
}

// By default the whole octaves that fit the most notes; with a
// transposition, that alone; what is still out moved by octaves.
TEST(TuneTextTest, PitchesIntoThePlayersOctaves) {
  const Melody low{{{0, 1, 20}, {1, 2, 24}, {2, 3, 30}, {3, 4, 50}}, 4};
  TuneText t = MakeTuneText(low, {});
  EXPECT_EQ(Statements(t), "SPEED HYPERFAST/1G+ 1/2C 1/2F+ 1/4D 1/ENDPLW/");
  ASSERT_EQ(t.warnings.size(), 1u);
  EXPECT_EQ(t.warnings[0],
            "the tune is played 2 octaves up to fit the player's octaves (--transpose chooses)");
  t = MakeTuneText(low, {.transpose_given = true, .transpose = 1});
  EXPECT_EQ(Statements(t), "SPEED HYPERFAST/1A 1/1C+ 1/1G 1/2D+ 1/ENDPLW/");
  ASSERT_EQ(t.warnings.size(), 1u);
  EXPECT_EQ(t.warnings[0], "3 notes moved by octaves into 65-3951 Hz (the player's six octaves)");
}

TEST(TuneTextTest, NoNotesNoTune) {
  EXPECT_EQ(MakeTuneText({{}, 100}, {}).error, "no notes to play");
  EXPECT_EQ(MakeTuneText({{{5, 5, 60}}, 10}, {}).error, "no notes to play");
  EXPECT_EQ(MakeTuneText({{{0, 5, 60}}, 10}, {.cut_tick = 0}).error, "no notes to play");
}

}  // namespace
