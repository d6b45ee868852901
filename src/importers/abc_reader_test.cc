#include "importers/abc_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "importers/melody.h"
#include "importers/melody_shown_test.h"

namespace {

// A tune of the header given and the notes, a quarter note a second
// (18.2065 ticks) unless the header says otherwise.
std::string Tune(const std::string& header, const std::string& notes) {
  return "X:1\nT:t\n" + header + "\n" + notes + "\n";
}
const std::string kQuarters = "L:1/4\nQ:1/4=60\nK:C";

TEST(AbcReaderTest, Notes) {
  struct Case {
    std::string header, notes;
    const char* shown;
  } cases[] = {
      {kQuarters, "CDEF", "60 0-18, 62 18-36, 64 36-55, 65 55-73, end 73"},
      // Octave marks: c an octave up, ' and , one more each way.
      {kQuarters, "c c' C, c''", "72 0-18, 84 18-36, 48 36-55, 96 55-73, end 73"},
      // Accidentals hold to the bar's end for that note; the bar resets them.
      {kQuarters, "^F F =F F | F", "66 0-18, 66 18-36, 65 36-55, 65 55-73, 65 73-91, end 91"},
      {kQuarters, "^^C __B ^c C", "62 0-18, 69 18-36, 73 36-55, 62 55-73, end 73"},
      // Keys: sharps and flats, modes, accidentals added.
      {"L:1/4\nQ:1/4=60\nK:G", "F f", "66 0-18, 78 18-36, end 36"},
      {"L:1/4\nQ:1/4=60\nK:Dm", "B e", "70 0-18, 76 18-36, end 36"},
      {"L:1/4\nQ:1/4=60\nK:A mixolydian", "F G c", "66 0-18, 67 18-36, 73 36-55, end 55"},
      {"L:1/4\nQ:1/4=60\nK:Bb", "B E A", "70 0-18, 63 18-36, 69 36-55, end 55"},
      {"L:1/4\nQ:1/4=60\nK:D =c ^g", "F c G", "66 0-18, 72 18-36, 68 36-55, end 55"},
      {"L:1/4\nQ:1/4=60\nK:F#dor", "E B", "64 0-18, 71 18-36, end 36"},
      // Lengths: A2, A/2, A3/2, A/, A//.
      {kQuarters, "A2 A/2 A3/2 A/ A//", "69 0-36, 69 36-46, 69 46-73, 69 73-82, 69 82-86, end 86"},
      // Broken rhythm 3:1 each way.
      {kQuarters, "A>B C<D", "69 0-27, 71 27-36, 60 36-46, 62 46-73, end 73"},
      // A triplet: three in the time of two.
      {kQuarters, "(3ABc D", "69 0-12, 71 12-24, 72 24-36, 62 36-55, end 55"},
      // A tie, a rest, an invisible rest.
      {kQuarters, "A2- | A z x", "69 0-55, end 91"},
      {kQuarters, "A-A z A", "69 0-36, 69 55-73, end 73"},
      // A chord is every note, as long as its first.
      {kQuarters, "[CEG]2 E", "60 0-36, 64 0-36, 67 0-36, 64 36-55, end 55"},
      // Repeats and endings, played out.
      {kQuarters, "|: C D |1 E :|2 F |]",
       "60 0-18, 62 18-36, 64 36-55, 60 55-73, 62 73-91, 65 91-109, end 109"},
      {kQuarters, "C :: D :| E", "60 0-18, 60 18-36, 62 36-55, 62 55-73, 64 73-91, end 91"},
      // The tempo, the unit by the metre (below 3/4: a 16th), Q: in the body.
      {"L:1/8\nQ:1/8=120\nK:C", "A B", "69 0-9, 71 9-18, end 18"},
      {"M:2/4\nQ:1/4=60\nK:C", "A4 B", "69 0-18, 71 18-23, end 23"},
      {kQuarters, "A [Q:1/4=120] A A", "69 0-18, 69 18-27, 69 27-36, end 36"},
      // Whole-bar rests, grace notes, decorations, chords' names, comments.
      {"M:2/4\nL:1/4\nQ:1/4=60\nK:C", "Z | {g}A !trill!B \"Am\"c ~d % a comment",
       "69 36-55, 71 55-73, 72 73-91, 74 91-109, end 109"},
  };
  for (const Case& c : cases) {
    const MelodyRead r = ReadAbc(Tune(c.header, c.notes), {});
    EXPECT_EQ(r.error.text, "") << c.notes;
    EXPECT_EQ(Shown(r), c.shown) << c.header << "\n" << c.notes;
  }
}

// A tempo change in the body is marked where it falls, for the speed.
TEST(AbcReaderTest, TempoChangesMarked) {
  const MelodyRead r = ReadAbc(Tune(kQuarters, "A A |: [Q:1/4=120] A :|"), {});
  ASSERT_EQ(r.error.text, "");
  EXPECT_EQ(Shown(r), "69 0-18, 69 18-36, 69 36-46, 69 46-55, end 55");
  EXPECT_EQ(r.melody.tempo_ticks, (std::vector<int64_t>{36, 46}));
}

// What is passed over: one warning each kind.
TEST(AbcReaderTest, PassedOverOnceEachKind) {
  const MelodyRead r = ReadAbc(Tune(kQuarters, "{g}A {a}B !p!c .d \"C\"e \"G\"f\nw: la la"), {});
  ASSERT_EQ(r.error.text, "");
  const std::vector<std::string> want = {"grace notes passed over", "decorations passed over",
                                         "lyrics passed over",
                                         "guitar chords and annotations passed over"};
  EXPECT_EQ(r.warnings, want);
}

// The tune of the X: number asked for, and the voice of the name.
TEST(AbcReaderTest, TunesAndVoices) {
  const std::string file =
      "X:1\nL:1/4\nQ:1/4=60\nK:C\nV:Top\nc d\nV:Low\nC, D,\n\n"
      "X:5\nL:1/4\nQ:1/4=60\nK:C\nG\n";
  struct Case {
    AbcChoice choice;
    const char* shown;
    const char* error;
  } cases[] = {
      {{}, "72 0-18, 74 18-36, end 36", ""},
      {{0, "Low"}, "48 0-18, 50 18-36, end 36", ""},
      {{5, ""}, "67 0-18, end 18", ""},
      {{3, ""}, "", "--tune 3: the file's tunes are X: 1, 5"},
      {{0, "Alto"}, "", "--voice Alto: the tune's voices are Top, Low"},
  };
  for (const Case& c : cases) {
    const MelodyRead r = ReadAbc(file, c.choice);
    EXPECT_EQ(r.error.text, c.error);
    if (*c.error == '\0') {
      EXPECT_EQ(Shown(r), c.shown);
    }
  }
}

TEST(AbcReaderTest, ErrorsWithTheirPlace) {
  struct Case {
    std::string text;
    uint32_t line, column;
    const char* error;
  } cases[] = {
      {"T:no tune\nK:C\nABC\n", 1, 1, "no tune: an ABC tune begins with an X: line"},
      {"X:1\nT:t\nABC\n", 3, 1, "the notes begin before the K: line that ends the header"},
      {"X:1\nT:t\n", 3, 1, "no K: line: the tune's header never ends"},
      {"X:1\nK:C\nAB#C\n", 3, 3, "'#' is no note, rest or bar of ABC"},
      {"X:1\nK:H\n", 2, 1, "K: needs a key such as G, Am, D dorian or none"},
      {"X:1\nL:x\nK:C\n", 2, 1, "L: needs a length such as 1/8"},
      {"X:1\nK:C\n[CE\n", 3, 4, "a chord has no ']'"},
      {"X:1\nK:C\nz z\n", 4, 1, "the tune has no notes"},
      {"X:1\nK:C\nA B/0 C\n", 3, 6, "a length divides by 0 or by more than 2^20"},
  };
  for (const Case& c : cases) {
    const MelodyRead r = ReadAbc(c.text, {});
    EXPECT_EQ(r.error.text, c.error) << c.text;
    EXPECT_EQ(r.error.line, c.line) << c.text;
    EXPECT_EQ(r.error.column, c.column) << c.text;
  }
}

TEST(AbcReaderTest, KnownByItsLines) {
  EXPECT_TRUE(LooksLikeAbc("% a tune\nX:1\nT:t\nK:G\nGAB\n"));
  EXPECT_FALSE(LooksLikeAbc("K:G\nX:1\n"));
  EXPECT_FALSE(LooksLikeAbc("; X: marks the spot\nSPEED FAST\n4C 2\n"));
}

// Denominators past 128 bits (tempi of many primes, tuplets): the time goes
// on to a picosecond, never wrapping around.
TEST(AbcReaderTest, TimeBeyondOneHundredAndTwentyEightBits) {
  std::string notes;
  for (int bpm : {97, 101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163}) {
    notes += "[Q:1/4=" + std::to_string(bpm) + "] (3ABc (5ABcde (7ABcdefg ";
  }
  const MelodyRead r = ReadAbc(Tune(kQuarters, notes), {});
  ASSERT_EQ(r.error.text, "");
  ASSERT_EQ(r.melody.notes.size(), 14u * 15);
  for (size_t i = 1; i < r.melody.notes.size(); ++i) {
    EXPECT_GE(r.melody.notes[i].start, r.melody.notes[i - 1].start) << i;
  }
  // Six quarter notes at each tempo: 40.726 s, tick 741 as exact fractions
  // give it.
  EXPECT_EQ(r.melody.end, 741);
}

// Every prefix of a tune: an error or some notes, never a crash.
TEST(AbcReaderTest, EveryPrefix) {
  const std::string tune = Tune(kQuarters, "|: (3A>B[CE]2- | ^c/d//z {g}e :|2 [K:Dm] f' |]");
  for (size_t n = 0; n <= tune.size(); ++n) ReadAbc(tune.substr(0, n), {});
}

}  // namespace
