#include "importers/rtttl_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "importers/melody.h"
#include "importers/melody_shown_test.h"

namespace {

// At b=60 a quarter note is one second, 18.2065 ticks: a whole note 72.8.
TEST(RtttlReaderTest, Notes) {
  struct Case {
    const char* text;
    const char* notes;
  } cases[] = {
      // The standard's defaults: d=4, o=6, b=63 (a quarter of 0.952 s, 17.3 ticks).
      {"x::c", "84 0-17, end 17"},
      {"x:d=4,o=5,b=60:a", "81 0-18, end 18"},
      {"x:d=4,o=4,b=60:a", "69 0-18, end 18"},  // a4 is A 440 Hz
      {"x:d=1,o=4,b=60:a", "69 0-73, end 73"},
      {"x:d=4,o=4,b=60:8a,16a,32a", "69 0-9, 69 9-14, 69 14-16, end 16"},
      // Dotted: half as long again, the dot before or after the octave.
      {"x:d=4,o=4,b=60:a.,a5.,a.5", "69 0-27, 81 27-55, 81 55-82, end 82"},
      // Sharps, h for b, the octaves 4..7, blanks and line ends anywhere.
      {"x:d=4,o=4,b=60:c#, h ,\n b7", "61 0-18, 71 18-36, 107 36-55, end 55"},
      // A pause, upper case, an empty note, a default given twice.
      {"Tune : D=8, O=5, B=120, b=60 : P, C,, 4P, G", "72 9-18, 79 36-46, end 46"},
      {"x:d=4,o=4,b=60,l=2,s=n:a", "69 0-18, end 18"},  // RTX's keys
  };
  for (const Case& c : cases) {
    const MelodyRead r = ReadRtttl(c.text);
    EXPECT_EQ(r.error.text, "") << c.text;
    EXPECT_EQ(Shown(r), c.notes) << c.text;
  }
}

TEST(RtttlReaderTest, EveryErrorWithItsPlace) {
  struct Case {
    const char* text;
    uint32_t line, column;
    const char* error;
  } cases[] = {
      {"tune", 1, 5, "no ':' after the name"},
      {"tune:d=4", 1, 9, "no ':' between the defaults and the notes"},
      {"t:x=4:c", 1, 3, "'x' is no default (d, o or b)"},
      {"t:d4:c", 1, 4, "a default is KEY=VALUE (d, o or b)"},
      {"t:d=:c", 1, 5, "a number is missing after 'd='"},
      {"t:d=3:c", 1, 5, "d=3 is no length 1, 2, 4, 8, 16 or 32"},
      {"t:o=3:c", 1, 5, "o=3 is outside the octaves 4..7"},
      {"t:b=901:c", 1, 5, "b=901 is outside 1..900 beats a minute"},
      {"t:b=0:c", 1, 5, "b=0 is outside 1..900 beats a minute"},
      {"t:d=4 o=5:c", 1, 7, "',' or ':' expected after a default"},
      {"t::c,\n  x", 2, 3, "'x' is no note (c d e f g a b h, p for a pause)"},
      {"t::64c", 1, 4, "64 is no length 1, 2, 4, 8, 16 or 32"},
      {"t::c8", 1, 5, "octave 8 is outside 4..7"},
      {"t::c3", 1, 5, "octave 3 is outside 4..7"},
      {"t::p#", 1, 5, "a pause has no sharp"},
      {"t::c..", 1, 6, "a note has one dot at most"},
      {"t::c.5.", 1, 7, "a note has one dot at most"},
      {"t::c d", 1, 6, "',' expected after the note at column 4"},
      {"t::8", 1, 5, "a note letter is missing"},
  };
  for (const Case& c : cases) {
    const MelodyRead r = ReadRtttl(c.text);
    EXPECT_EQ(r.error.text, c.error) << c.text;
    EXPECT_EQ(r.error.line, c.line) << c.text;
    EXPECT_EQ(r.error.column, c.column) << c.text;
  }
}

TEST(RtttlReaderTest, KnownByItsForm) {
  EXPECT_TRUE(LooksLikeRtttl("Star Wars:d=4,o=5,b=100:8c6"));
  EXPECT_TRUE(LooksLikeRtttl("x::c"));
  EXPECT_TRUE(LooksLikeRtttl("x: d = 4 , b=63 :c"));
  EXPECT_FALSE(LooksLikeRtttl("SPEED FAST\n:TOP\n4C 4\nJMP :TOP\n"));
  EXPECT_FALSE(LooksLikeRtttl("; a tune: for a test\n4C 4 :x"));
  EXPECT_FALSE(LooksLikeRtttl("no colon at all"));
}

}  // namespace
