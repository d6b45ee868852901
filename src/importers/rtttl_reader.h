// The RTTTL ringtone reader: "name:d=4,o=5,b=100:8c6,8e,g.,2p,a#5".
//
// Three parts split by colons: the name; the defaults, d (the length, as a
// fraction of a whole note: 1, 2, 4, 8, 16 or 32), o (the octave, 4..7) and
// b (beats a minute), 4, 6 and 63 when missing; the notes, split by commas:
// [length] letter (c d e f g a b, h for b, p for a pause) [#] [.] [octave]
// [.]. A whole note lasts four beats of 60 / b s, a dot makes a note half as
// long again, octave 4 A is 440 Hz (MIDI note 69). RTX's keys l (loops) and
// s (style) are taken and passed over with a warning. Blanks and line ends
// may stand anywhere between the parts.
#pragma once

#include <string_view>

#include "importers/melody.h"

/// True for a text of the form name:key=value,...:notes.
bool LooksLikeRtttl(std::string_view text);

MelodyRead ReadRtttl(std::string_view text);
