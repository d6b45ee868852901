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
      {{{{0, 12, 60}, {12, 18, 62}}, 18}, "SPEED HYPERSLOW/3C 2/3D 1/ENDPLW/"},
      {{{{0, 7, 69}}, 7}, "SPEED HYPERFAST/3A 7/ENDPLW/"},
      {{{{3, 11, 69}}, 11}, "SPEED HYPERFAST/P 3/3A 8/ENDPLW/"},
      // A note longer than 65535 units is struck again after each 65535.
      {{{{0, 65536 * 6 + 6, 69}}, 65536 * 6 + 6}, "SPEED HYPERSLOW/3A 65535/3A 2/ENDPLW/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Statements(MakeTuneText(c.melody, {})), c.statements);
  }
}

// A note that follows one of its pitch without a rest is heard as a new
// note: the one before gives its last tick to a rest (when it has two);
// --legato keeps them joined, as does a note of one tick.
TEST(TuneTextTest, NotesStruckAgain) {
  struct Case {
    Melody melody;
    bool legato;
    const char* statements;
    const char* header;  // the line on it, "" for none
  } cases[] = {
      {{{{0, 12, 60}, {12, 18, 60}}, 18},
       false,
       "SPEED HYPERFAST/3C 11/P 1/3C 6/ENDPLW/",
       "repeated notes: 1 note struck again, the one before a tick shorter (--legato joins them)"},
      {{{{0, 12, 60}, {12, 18, 60}}, 18},
       true,
       "SPEED HYPERSLOW/3C 2/3C 1/ENDPLW/",
       "repeated notes: 1 note joined to the one before (--legato)"},
      {{{{0, 1, 60}, {1, 3, 60}}, 3},
       false,
       "SPEED HYPERFAST/3C 1/3C 2/ENDPLW/",
       "repeated notes: 1 note joined to the one before (one tick long: no tick to spare)"},
      // Mary's e,e,2e: three notes, two struck again.
      {{{{0, 4, 64}, {4, 8, 64}, {8, 16, 64}}, 16},
       false,
       "SPEED HYPERFAST/3E 3/P 1/3E 3/P 1/3E 8/ENDPLW/",
       "repeated notes: 2 notes struck again, the one before a tick shorter (--legato joins them)"},
      // A rest between, another pitch: nothing to do.
      {{{{0, 4, 64}, {5, 8, 64}, {8, 12, 65}}, 12},
       false,
       "SPEED HYPERFAST/3E 4/P 1/3E 3/3F 4/ENDPLW/",
       ""},
      // A chord's lower note of the pitch that sounds on: the top is struck
      // again where the file strikes it.
      {{{{0, 8, 72}, {0, 16, 60}, {8, 16, 72}}, 16},
       false,
       "SPEED HYPERFAST/4C 7/P 1/4C 8/ENDPLW/",
       "repeated notes: 1 note struck again, the one before a tick shorter (--legato joins them)"},
  };
  for (const Case& c : cases) {
    const TuneText t = MakeTuneText(c.melody, {.legato = c.legato});
    EXPECT_EQ(Statements(t), c.statements);
    bool found = *c.header == '\0';
    for (const std::string& h : t.header) found = found || h == c.header;
    EXPECT_TRUE(found) << c.header;
  }
}

// Where the source's tempo changes, the speed may: each stretch has the
// slowest speed dividing its own lengths; a tempo changing all the time
// keeps one speed for all.
TEST(TuneTextTest, ASpeedAStretchBetweenTempoChanges) {
  Melody m{{{0, 8, 60}, {8, 16, 62}, {16, 28, 64}, {28, 40, 65}}, 40};
  m.tempo_ticks = {16};
  EXPECT_EQ(Statements(MakeTuneText(m, {})),
            "SPEED SLOW/3C 2/3D 2/SPEED HYPERSLOW/3E 2/3F 2/ENDPLW/");
  m.tempo_ticks = {};
  EXPECT_EQ(Statements(MakeTuneText(m, {})), "SPEED SLOW/3C 2/3D 2/3E 3/3F 3/ENDPLW/");
  Melody busy;
  for (int64_t t = 0; t < 64; t += 8) {
    busy.notes.push_back({t, t + 4, 60});
    busy.notes.push_back({t + 4, t + 8, 62});
    busy.tempo_ticks.push_back(t + 4);
  }
  busy.end = 64;
  EXPECT_EQ(MakeTuneText(busy, {}).statements.find("SPEED", 1), std::string::npos);
}

// The count of notes no piece of the voice sounds: each note looked up
// among the pieces of its pitch, so a long held note under many short ones
// costs one search.
TEST(TuneTextTest, NotesOfOtherVoicesCounted) {
  Melody m;
  m.notes.push_back({0, 100000, 40});  // a held low note under everything
  for (int64_t t = 0; t < 100000; t += 2)
    m.notes.push_back({t, t + 2, 70 + static_cast<int>(t / 2 % 2)});
  m.end = 100000;
  const TuneText t = MakeTuneText(m, {.cut_tick = 3000});
  ASSERT_FALSE(t.warnings.empty());
  EXPECT_EQ(t.warnings[0], "1 note of other voices left out (chords)");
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
