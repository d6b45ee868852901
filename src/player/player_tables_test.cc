#include "player/player_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tune/pitch.h"

namespace {

// A mistyped value in the table shows as a break in its two regularities:
// the pitch rises by a semitone from note to note, and each octave doubles
// the one below (within the rounding of the stored values).
TEST(FreqTableTest, RisesBySemitonesAndDoublesByOctaves) {
  for (int o = 0; o < kOctaves; ++o) {
    for (int n = 0; n < kNotesPerOctave; ++n) {
      const int hz = FreqTable[o][n];
      if (n > 0) {
        const double ratio = static_cast<double>(hz) / FreqTable[o][n - 1];
        EXPECT_NEAR(ratio, 1.0595, 0.02) << "octave " << o + 1 << " note " << n + 1;
      }
      if (o > 0) {
        EXPECT_LE(std::abs(hz - 2 * FreqTable[o - 1][n]), 3)
            << "octave " << o + 1 << " note " << n + 1;
      }
    }
  }
  EXPECT_EQ(FreqTable[2][9], 439);  // octave 3 A: the player's own tuning, not 440
}

}  // namespace
