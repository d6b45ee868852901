// The player's constant tables: the note frequencies, the speed names, the
// play-state words and the tick-watch frames. Each is defined once, in
// player_tables.cc.
#pragma once

#include <array>
#include <cstdint>

#include "player/phase.h"

constexpr int kOctaves = 6;
constexpr int kNotesPerOctave = 12;

/// The speaker frequency in Hz of each note, octave by octave: note n of
/// octave o (both 1-based) is FreqTable[o - 1][n - 1]. These are the player's
/// own values, not equal-tempered pitches (octave 3 A is 439 Hz).
extern const uint16_t FreqTable[kOctaves][kNotesPerOctave];

/// The name of speed s (1..6) is SpeedNames[s - 1]: kSpeedNames[s - 1]
/// blank-padded to 9 characters.
constexpr int kSpeedNameLength = 9;
using SpeedNameField = std::array<char, kSpeedNameLength + 1>;
extern const std::array<SpeedNameField, kSpeedCount> SpeedNames;

/// "STOP" for Playing off (entry 0), "PLAY" for on (entry 1).
constexpr int kPlayStateLength = 4;
extern const char PlayStateText[2][kPlayStateLength + 1];

/// Eight frames of 8 cells (character, attribute): frame k has a full block
/// (DBh) in cell k + 1 and a medium shade (B1h) elsewhere, all yellow on blue
/// (1Eh).
constexpr int kWatchFrames = 8;
constexpr int kWatchFrameCells = 8;
extern const uint8_t WatchFrameTable[kWatchFrames][kWatchFrameCells * 2];
