// The performance as ABC notation, the plain-text score of folk music, for
// notation programs (abcm2ps typesets it) and players (abc2midi):
//
//   X:1
//   T:NAME
//   M:4/4
//   L:1/4
//   Q:1/4=137
//   K:C
//   C D E C | C D E C | E F G2 | ...
//
// The unit L is the tune's commonest span from one note's start to the next:
// a quarter note where that makes 40 to 200 quarters a minute, else an
// eighth; Q is the tempo of quarters that makes the unit its ticks, to the
// nearest whole number a minute. Each tone is one note (A, ^A for a sharp,
// = where a natural follows a sharp in the bar; C is middle C, c an octave
// up, ' and , octaves more), its length a multiple of the unit's share of
// a tick; a length no note value gives (A7/8) is notes of the values that
// make it, tied (A/2-A/4-A/8), as is a note over a bar line. Its end is
// the grid point of those shares nearest its tick (exact where the unit's
// ticks are a power of two), so the score's time is the tune's but for the
// whole number of Q: the largest error, which that adds up to over the
// tune, is reported. Bars are drawn where a metre fits (4/4, 3/4,
// 2/4 or 6/8: the one whose bar lines fall most often where a note starts),
// else M:none and no bars.
#pragma once

#include "writers/performance.h"

/// The ABC tune of the performance; timing says "L:1/4 Q:1/4=137".
WrittenTune AbcText(const Performance& performance);
