#include "importers/play_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "importers/melody.h"
#include "importers/melody_shown_test.h"
#include "importers/rtttl_reader.h"
#include "writers/play_writer.h"
#include "writers/rtttl_writer.h"

namespace {

// At T60 a quarter note lasts one second, 18.2065 ticks; MN (the start)
// sounds 7/8 of it (15.9 ticks), MS 3/4 (13.7), ML all of it.
TEST(PlayReaderTest, Strings) {
  struct Case {
    const char* text;
    const char* notes;
  } cases[] = {
      {"T60 C", "72 0-16, end 18"},  // octave 4 at the start; O3 C is middle C (60)
      {"T60 O3 C ML C MS C", "60 0-16, 60 18-36, 60 36-50, end 55"},
      {"t60 o3 ml c# d+ e- b-", "61 0-18, 63 18-36, 63 36-55, 70 55-73, end 73"},
      {"T60 ML O0 C O6 B", "24 0-18, 107 18-36, end 36"},
      {"T60 ML O3 C < C > > C >>>> C <<<<<<<< C",  // > and < stop at 6 and 0
       "60 0-18, 48 18-36, 72 36-55, 96 55-73, 24 73-91, end 91"},
      // Lengths: L, a note's own, dots (each adds half the last addition):
      // 9.1, 36.4, 13.7 and 15.9 ticks, each end rounded from the sum.
      {"T60 ML O3 L8 C C2 C. C..", "60 0-9, 60 9-46, 60 46-59, 60 59-75, end 75"},
      // N: note n of 84 (N1 = O0 C), N0 a pause of the length L.
      {"T60 ML N37 N0 N84", "60 0-18, 107 36-55, end 55"},
      // P: a pause of a 1/n note, with dots.
      {"T60 ML O3 P4 C P2. C", "60 18-36, 60 91-109, end 109"},
      // Tempo: 120 at the start.
      {"ML O3 C T240 C", "60 0-9, 60 9-14, end 14"},
      // MF and MB change nothing; blanks anywhere.
      {"T60 MF MB ML O3 C", "60 0-18, end 18"},
      // A flat below octave 0's C and a sharp above octave 6's B stay in MIDI.
      {"T60 ML O0 C- O6 B+", "23 0-18, 108 18-36, end 36"},
  };
  for (const Case& c : cases) {
    const MelodyRead r = ReadPlayString(c.text);
    EXPECT_EQ(r.error.text, "") << c.text;
    EXPECT_EQ(Shown(r), c.notes) << c.text;
  }
}

TEST(PlayReaderTest, EveryErrorWithItsPlace) {
  struct Case {
    const char* text;
    uint32_t line, column;
    const char* error;
  } cases[] = {
      {"C D X", 1, 5, "X (a substring by its address) cannot be played from a file"},
      {"C H", 1, 3, "'H' is no PLAY command"},
      {"C;D", 1, 2, "';' is no PLAY command"},
      {"O7", 1, 2, "O (the octave) 7 is outside 0..6"},
      {"O", 1, 1, "O (the octave) needs a number 0..6"},
      {"L0", 1, 2, "L (the length) 0 is outside 1..64"},
      {"L65", 1, 2, "L (the length) 65 is outside 1..64"},
      {"T31", 1, 2, "T (the tempo) 31 is outside 32..255"},
      {"T256", 1, 2, "T (the tempo) 256 is outside 32..255"},
      {"N85", 1, 2, "N (the note) 85 is outside 0..84"},
      {"P0", 1, 2, "P (the pause) 0 is outside 1..64"},
      {"P", 1, 1, "P (the pause) needs a number 1..64"},
      {"C65", 1, 2, "a note's length 65 is outside 1..64"},
      {"C\nMX", 2, 1, "M must be followed by N, L, S, F or B"},
      {"T=X;", 1, 1, "T (the tempo) needs a number 32..255"},
      {"L99999999999", 1, 2, "L (the length) 99999999999 is outside 1..64"},
      // The note that passes the million, by letter and by number: memory
      // stays bounded.
      {nullptr, 1, 1000001, "more than a million notes"},
      {nullptr, 1, 3000001, "more than a million notes"},
  };
  const std::string letters(1'500'000, 'C'), numbers = [] {
    std::string n;
    for (int i = 0; i < 1'500'000; ++i) n += "N1 ";
    return n;
  }();
  int many = 0;
  for (Case c : cases) {
    if (c.text == nullptr) c.text = many++ == 0 ? letters.c_str() : numbers.c_str();
    const MelodyRead r = ReadPlayString(c.text);
    const std::string shown = std::string(c.text).substr(0, 20);
    EXPECT_EQ(r.error.text, c.error) << shown;
    EXPECT_EQ(r.error.line, c.line) << shown;
    EXPECT_EQ(r.error.column, c.column) << shown;
  }
}

// A BASIC program: the literals of its PLAY statements in order, the state
// running on from one to the next; comments, other strings and PLAY of a
// variable passed over; an error at its place in the program.
TEST(PlayReaderTest, BasicPrograms) {
  const MelodyRead r = ReadBasicPlay(
      "10 REM PLAY \"C\" is a comment\n"
      "20 PRINT \"PLAY D\": PLAY \"T60 ML O3 C\"; \"D\"\r\n"
      "30 PLAY M$: ' PLAY \"E\"\n"
      "40 IF X THEN PLAY \"E\" + \"F\":PLAYER = 1\n"
      "50 play \"G");
  EXPECT_EQ(r.error.text, "");
  EXPECT_EQ(Shown(r), "60 0-18, 62 18-36, 64 36-55, 65 55-73, 67 73-91, end 91");
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0], "1 PLAY statement without a string literal passed over");

  const MelodyRead bad = ReadBasicPlay("10 PLAY \"C\"\n20 PLAY \"O3 CXD\"\n");
  EXPECT_EQ(bad.error.text, "X (a substring by its address) cannot be played from a file");
  EXPECT_EQ(bad.error.line, 2u);
  EXPECT_EQ(bad.error.column, 14u);

  EXPECT_EQ(ReadBasicPlay("10 PRINT \"HELLO\"\n").error.text,
            "the program has no PLAY statement with a string");
}

TEST(PlayReaderTest, KnownByItsPlayStatements) {
  EXPECT_TRUE(LooksLikeBasicPlay("10 CLS\n20 PLAY \"CDE\"\n"));
  EXPECT_TRUE(LooksLikeBasicPlay("play\"c\""));
  EXPECT_FALSE(LooksLikeBasicPlay("10 REM PLAY \"CDE\"\n"));
  EXPECT_FALSE(LooksLikeBasicPlay("PAUSE 4\n4C 4\n"));
  EXPECT_FALSE(LooksLikeBasicPlay("DISPLAY \"x\"\n"));
}

}  // namespace

namespace {

// The writers' texts read back: a PLAY program gives every tone as one
// note on its ticks (BASIC's own rounding finds them again), a ringtone
// every tone as one note of its pitch within its reported error.
Performance TonesOf(const std::vector<std::pair<uint16_t, int64_t>>& tones) {
  Performance p{"T", {}};
  int64_t at = 0;
  for (const auto& [hz, ticks] : tones) {
    p.tones.push_back({at, ticks, hz});
    at += ticks;
  }
  return p;
}

TEST(WrittenTunesReadBackTest, NotesNotOnlyOnsets) {
  std::vector<std::pair<uint16_t, int64_t>> long_tune;
  for (int i = 0; i < 400; ++i)
    long_tune.push_back({i % 3 ? uint16_t{523} : uint16_t{0}, 1 + i % 7});
  const std::vector<std::vector<std::pair<uint16_t, int64_t>>> tunes = {
      // Frere Jacques' C D E C, each struck again, and a held G.
      {{523, 7}, {0, 1}, {587, 8}, {659, 8}, {523, 7}, {0, 1}, {523, 8}, {784, 16}},
      // Lengths of 1 to 9 ticks, a long rest, the player's lowest and highest.
      {{65, 1}, {65, 2}, {3951, 3}, {440, 5}, {0, 40}, {440, 9}},
      long_tune,
  };
  for (size_t k = 0; k < tunes.size(); ++k) {
    const Performance p = TonesOf(tunes[k]);
    std::vector<MelodyNote> tones;
    for (const PerformedTone& t : p.tones) {
      if (t.hz != 0) tones.push_back({t.start, t.start + t.ticks, MidiNoteOfHz(t.hz)});
    }
    const MelodyRead bas = ReadBasicPlay(PlayProgramText(p).text);
    ASSERT_TRUE(bas.ok()) << bas.error.text;
    ASSERT_EQ(bas.melody.notes.size(), tones.size()) << k;
    for (size_t i = 0; i < tones.size(); ++i) {
      EXPECT_EQ(bas.melody.notes[i].start, tones[i].start) << k << " note " << i;
      EXPECT_EQ(bas.melody.notes[i].end, tones[i].end) << k << " note " << i;
      EXPECT_EQ(bas.melody.notes[i].pitch, tones[i].pitch) << k << " note " << i;
    }
    // The ringtone reader takes the standard's octaves 4 to 7 only (MIDI 60
    // and up), the writer the player's 2 to 7.
    if (std::any_of(tones.begin(), tones.end(), [](const MelodyNote& n) { return n.pitch < 60; })) {
      continue;
    }
    const WrittenTune ring = RtttlText(p);
    const MelodyRead r = ReadRtttl(ring.text);
    ASSERT_TRUE(r.ok()) << r.error.text;
    ASSERT_EQ(r.melody.notes.size(), tones.size()) << k << " " << ring.text;
    const double slack_ticks = ring.max_error_ms / kTickMs + 0.5;
    for (size_t i = 0; i < tones.size(); ++i) {
      EXPECT_EQ(r.melody.notes[i].pitch, tones[i].pitch) << k << " note " << i;
      EXPECT_LE(std::abs(static_cast<double>(r.melody.notes[i].start - tones[i].start)),
                slack_ticks)
          << k << " note " << i << " " << ring.timing;
    }
  }
}

}  // namespace
