// The performance as an RTTTL ringtone: "name:d=D,o=O,b=B:notes".
//
// A note is [duration]letter[#][octave][.]: the durations 1 (whole) to 32,
// a dot making one half as long again, the octaves those of A4 = 440 Hz (the
// player's six octaves are 2 to 7), "p" a rest. Every tone is the nearest
// equal-tempered note. On the grid of 64th notes at the tempo, a tone's
// length is written as the fewest notes that make it (a length no single
// value gives is split into notes of its pitch); the bpm, a whole number
// from 25 to 900, is the one that keeps the largest timing error smallest,
// and the defaults d and o are the commonest duration and octave, so that
// most notes are written without them.
#pragma once

#include "writers/performance.h"

/// The ringtone of the performance; timing says "bpm B".
WrittenTune RtttlText(const Performance& performance);
