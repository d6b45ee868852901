// The ABC notation reader: folk music's plain-text scores ("X:1", "K:G",
// "GABc d2e2|").
//
// A file holds tunes, each from its "X:" line; the reader takes the first,
// or the one whose X: number is asked for. The header's fields before "K:"
// and the same fields in the body (on their own line or inline as "[K:D]")
// set the tune's time and pitch:
//   K: the key, a tonic (A..G, # or b), a mode (major, minor/m, ionian,
//      dorian, phrygian, lydian, mixolydian, aeolian, locrian, by their first
//      three letters) and any accidentals added (K:D =c);
//   L: the unit length (default 1/16 when M: is below 3/4, else 1/8);
//   M: the metre (C is 4/4, C| 2/2), for the unit's default;
//   Q: the tempo, "1/4=120" (several beats added: "1/4 1/8=60", a bare
//      number counts units), 120 quarters a minute when none is given;
//   V: a voice: the first voice plays, or the one asked for by its name.
// A note is [accidental] letter [octave marks] [length]: ^ ^^ _ __ = hold to
// the bar's end for that note of that octave; C is middle C (MIDI 60), c an
// octave up, ' and , an octave up and down; a length of A2, A/2, A3/2, A/,
// A// multiplies the unit. "A>B" and "A<B" are broken rhythm (3:1, or the
// ratio of "%%MIDI ratio"), z and x rests (Z and X whole bars), "A-A" a tie,
// "(3ABC" a tuplet ((p:q:r), q by the ABC rule), "[CEG]" a chord of every
// note (the top one plays: the voice's choice), "|: :|" repeats with the
// endings "[1 [2" (or "|1 :|2"), played out in full, so the fold finds them
// again as REPEAT blocks.
//
// Grace notes, decorations, lyrics, guitar chords and voice overlays are
// passed over, with one warning each kind. Time is counted exactly, in
// fractions of a second, and each note's start and end are rounded to the
// nearest timer tick on their own, as every reader does.
#pragma once

#include <string>
#include <string_view>

#include "importers/melody.h"

struct AbcChoice {
  int tune = 0;       // the X: number; 0: the first tune
  std::string voice;  // the V: name; empty: the first voice
};

/// True for a text with an "X:" line followed somewhere by a "K:" line.
bool LooksLikeAbc(std::string_view text);

MelodyRead ReadAbc(std::string_view text, const AbcChoice& choice);
