// The BASIC PLAY reader: the music strings of BASIC's PLAY statement, as
// the BASIC manuals describe them.
//
// Notes A..G with # or + (sharp) or - (flat) and a length and dots of their
// own; O n (octave 0..6, 4 at the start; octave 3 begins with middle C, MIDI
// note 60), < and > (an octave down, up); L n (the length, 1..64: a 1/n
// note); T n (quarter notes a minute, 32..255, 120 at the start); N n (note
// 1..84 of the seven octaves, 0 a pause); P n (a pause of a 1/n note); a dot
// makes a note or pause half as long again, each dot once more. MN, ML and
// MS sound 7/8, all or 3/4 of each note's length (MN at the start), the rest
// of it silent; MF and MB (foreground, background) change nothing here.
// Blanks are passed over; X (a substring by address) and anything else stop
// the reading with its position.
//
// A ".play" file is one bare PLAY string. A ".bas" program gives the string
// literals of its PLAY statements in order, the player's state (octave,
// length, tempo, style) running on from one statement to the next, as it does
// in BASIC; a PLAY with no literal (a string variable) is passed over with a
// warning, and so are REM and ' comments.
#pragma once

#include <string_view>

#include "importers/melody.h"

/// True for a text with a line that holds a PLAY statement with a string
/// literal, as a BASIC program does.
bool LooksLikeBasicPlay(std::string_view text);

/// One bare PLAY string, the whole text.
MelodyRead ReadPlayString(std::string_view text);
/// The PLAY statements of a BASIC program.
MelodyRead ReadBasicPlay(std::string_view text);
