// The performance as an RTTTL ringtone: "name:d=D,o=O,b=B:notes".
//
// A note is [duration]letter[#][octave][.]: the durations 1 (whole) to 32,
// a dot making one half as long again, the octaves those of A4 = 440 Hz (the
// player's six octaves are 2 to 7), "p" a rest. Every tone is the nearest
// equal-tempered note. Every tone is one note (a phone strikes each note
// anew, so a tone split in two would be heard as two): the value that puts
// its end nearest its true time, the rounding carried on to the next, and
// only a tone longer than a dotted whole note is several. The bpm, a whole
// number from 25 to 900, keeps the largest timing error within half the
// shortest note written (not rest), then splits the fewest tones so, then is a musical
// tempo (the commonest span from one note's start to the next a quarter
// note, else an eighth, give or take three in a hundred), and of those has
// the smallest error. A rest the rounding has used up is left out (a phone
// strikes every note anew). The defaults d and o are the commonest duration and
// octave, so that most notes are written without them.
#pragma once

#include "writers/performance.h"

/// The ringtone of the performance; timing says "bpm B".
WrittenTune RtttlText(const Performance& performance);
