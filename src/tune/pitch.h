// The pitches of the tune: the player's note frequencies, the name of a note
// as the language writes it, and the MIDI note nearest a speaker tone. The
// player sounds FreqTable, the compiler and the lister spell notes by it,
// and every reader and writer of another format meets the player's tones
// through MidiNoteForDivisor.
#pragma once

#include <cstdint>
#include <string>

constexpr int kOctaves = 6;
constexpr int kNotesPerOctave = 12;

/// The speaker frequency in Hz of each note, octave by octave: note n of
/// octave o (both 1-based) is FreqTable[o - 1][n - 1]. These are the player's
/// own values, not equal-tempered pitches (octave 3 A is 439 Hz).
extern const uint16_t FreqTable[kOctaves][kNotesPerOctave];

/// A note as the language writes it: octave 1..6 and note 1..12 give "4C",
/// "4C+" ... "4H".
std::string NoteName(uint8_t octave, uint8_t note);

/// The MIDI note nearest in equal temperament to 1193182 / divisor Hz,
/// within 0..127. The divisor is at least 1.
uint8_t MidiNoteForDivisor(uint32_t divisor);
