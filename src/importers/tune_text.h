// A melody made into the statements of a ".MUS" source: what every reader's
// notes go through, so that a MIDI file, a ringtone and BASIC music are
// picked, pitched, timed and folded alike.
//
// 1. The cut: with a limit of seconds, notes from its first tick on are left
//    out and a note that sounds over it is cut there.
// 2. The voice: of the notes sounding at each tick the highest (or the
//    lowest) plays; a lower note goes on when a higher one ends, and a note
//    struck again while it sounds is struck again. A note that follows one
//    of its pitch without a rest is heard as a new note: the one before
//    ends a tick early (when it lasts two or more), unless legato.
// 3. The pitch: each MIDI note is the player's tone that the MIDI export
//    writes as that note (A 440 Hz = 69: octave 1 C = 36 ... octave 6 H =
//    107). A transposition in semitones comes first; without one, the whole
//    octaves that bring the most notes into the player's six are added, and
//    a note still outside is moved into them by octaves.
// 4. The speed: the slowest of the six whose ticks per unit divide every
//    note's and pause's length, so the lengths are the smallest numbers;
//    where the source's tempo changes (now and then, not every bar), each
//    stretch between two changes has its own, a SPEED phase where it
//    changes.
// 5. The fold into REPEAT blocks (repeat_fold.h), then the 2000-phase check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "importers/melody.h"

struct TuneSettings {
  bool lowest = false;           // the lowest note at each moment, not the highest
  bool legato = false;           // a note repeated without a rest joins the one before
  bool transpose_given = false;  // a transposition was asked for: no octave shift
  int transpose = 0;             // semitones
  int64_t cut_tick = -1;         // the first tick left out; -1: none
};

struct TuneText {
  std::string statements;             // the source's statements, LF line ends
  std::vector<std::string> warnings;  // what the conversion approximated
  std::vector<std::string> notes;     // what it did that was asked for
  std::vector<std::string> header;    // the comments that say what it did
  uint32_t phases_unrolled = 0;       // the phases without the fold
  uint32_t phases = 0;                // the phases of the statements
  double seconds = 0;                 // the length of the tune
  std::string error;                  // why it cannot be a tune; empty: it is one
};

/// Makes the statements of the melody, or says in `error` why none come.
TuneText MakeTuneText(Melody melody, const TuneSettings& settings);

/// The player's octave and note (1..6, 1..12) of a MIDI note in 36..107.
void PlayerNoteOfMidi(int midi, int* octave, int* note);
