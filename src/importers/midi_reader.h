// The Standard MIDI File reader: the notes of one voice of a MIDI file, on
// the timer tick's time line.
//
// It reads formats 0 and 1 (format 2: the first pattern), every tempo change
// of the tempo map (from any track), metrical (ticks a quarter note) and
// SMPTE (frames a second and ticks a frame) divisions, running status, a
// note-on of velocity 0 as a note-off, notes of one pitch that overlap (each
// off ends the oldest), and passes over sysex and meta events. The voice is
// a channel (1..16) of all tracks or of one, as asked for; else the voice
// that is the tune (midi_voices.h: one channel of one track, by its names,
// its program and its notes).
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
#include "importers/midi_voices.h"

struct MidiChoice {
  int channel = 0;  // 1..16; 0: the voice that is the tune (midi_voices.h)
  int track = 0;    // 1..; 0: every track (with a channel), the tune's track (without)
  // The first timer tick left out (--seconds), -1: none. The tracks are read
  // only up to the first MIDI tick that rounds to it or later, and what the
  // reading counts (the notes of each channel, the tempo events, the broken
  // tracks) is of that part.
  int64_t cut_tick = -1;
};

/// True for bytes that begin as a MIDI file does ("MThd").
bool LooksLikeMidi(std::string_view bytes);

/// The notes of the voice chosen. With `voices`, only the voices are
/// counted (into it) and the choice made: no notes are read.
MelodyRead ReadMidi(std::string_view bytes, const MidiChoice& choice,
                    std::vector<MidiVoice>* voices = nullptr);

/// Every voice of the file (a channel of a track), the one the import would
/// play marked; empty, with the reason in *error, for a broken file.
std::vector<MidiVoice> ListMidiVoices(std::string_view bytes, std::string* error = nullptr);
