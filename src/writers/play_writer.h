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
// notes are the nearest equal-tempered ones, P n a rest. A tone's length
// is written as one length or, when none is near enough, up to three notes
// of its pitch (more for a tone longer than a dotted whole). The tempo is the
// one that keeps the largest timing error smallest. Lines stay under 72
// characters.
#pragma once

#include "writers/performance.h"

/// The program of the performance; timing says "T120".
WrittenTune PlayProgramText(const Performance& performance);
