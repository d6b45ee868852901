// The performance as a BASIC program of PLAY statements (GW-BASIC, QBasic):
//
//   10 REM NAME, from DEZAZUR
//   20 PLAY "T120 ML L8 O4"
//   30 PLAY "CDE4 O3 G..."
//
// T is the tempo in quarter notes a minute (32 to 255), L the default
// length (1 a whole note to 64, a dot making a note half as long again),
// O the octave (middle C begins octave 3: the player's octaves are 1 to 6),
// ML legato, since the speaker sounds each tone its whole length; the
// notes are the nearest equal-tempered ones, P n a rest. Every tone is one
// note (a tone longer than a doubly dotted whole note at T32 is several), of
// the length (1/n, with up to two dots) that ends it within 0.45 of a timer
// tick of its true time, so BASIC's reading puts every start and end on the
// tick it had: where the tempo in use has no such length, T changes to the
// nearest tempo that has one. Lines stay under 72 characters.
#pragma once

#include "writers/performance.h"

/// The program of the performance; timing says "T120".
WrittenTune PlayProgramText(const Performance& performance);
