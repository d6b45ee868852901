// The Standard MIDI File reader: the notes of one voice of a MIDI file, on
// the timer tick's time line.
//
// It reads formats 0 and 1 (format 2: the first pattern), every tempo change
// of the tempo map (from any track), metrical (ticks a quarter note) and
// SMPTE (frames a second and ticks a frame) divisions, running status, a
// note-on of velocity 0 as a note-off, notes of one pitch that overlap (each
// off ends the oldest), and passes over sysex and meta events. The voice is
// a channel (1..16) of all tracks or of one: the one asked for, else the
// channel with the most notes, the drums (channel 10) never.
//
// The file is outside bytes: every length is checked against the data, a
// broken track is read up to the break (with a warning) and the reading
// keeps only the chosen voice's notes, so memory follows the voice, and time
// is counted in 128-bit integers, so no delta overflows it.
//
// With a cut the file is read side by side, track by track in the order of
// the ticks, only as far as the cut: an import of the first minute of a
// large file reads the first minute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "importers/melody.h"

struct MidiChoice {
  int channel = 0;  // 1..16; 0: the channel with the most notes, not the drums
  int track = 0;    // 1..; 0: every track
  // The first timer tick left out (--seconds), -1: none. The tracks are read
  // only up to the first MIDI tick that rounds to it or later, and what the
  // reading counts (the notes of each channel, the tempo events, the broken
  // tracks) is of that part.
  int64_t cut_tick = -1;
};

/// True for bytes that begin as a MIDI file does ("MThd").
bool LooksLikeMidi(std::string_view bytes);

MelodyRead ReadMidi(std::string_view bytes, const MidiChoice& choice);
