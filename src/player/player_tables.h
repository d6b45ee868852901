// The player's constant tables: the speed names, the play-state words and
// the tick-watch frames (the note frequencies are the tune's: tune/pitch.h). Each is defined once, in
// player_tables.cc.
#pragma once

#include <array>
#include <cstdint>

#include "tune/phase.h"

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
