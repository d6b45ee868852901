// The player's start-up and its five controls, with the gated accessors the
// console reads and writes the player's state through (player_state.h).
#pragma once

#include <cstdint>

#include "player/player_state.h"

/// The unit's start-up, once, after the toolkit's (the status cells go
/// through VideoBuffer): unlinked, stopped, PhaseCount 0, range 1..0, then
/// ResetPlima with its screen texts, then the phase table is allocated.
void InitPlayer();

/// ON: installs TickHandler on the tick (once: linking twice keeps the vector
/// found the first time); OFF: puts the old vector back. Writes "LINKED  " or
/// "UNLINKED" at (9, 4). Touches not Playing; unlinking silences the speaker,
/// since no tick would stop the tone that sounds.
void LinkPlima(bool on);
/// Sets Playing; OFF also silences the speaker. Writes "PLAY" or "STOP" at
/// (28, 4). Position and TicksLeft stay: ON goes on where OFF stopped.
void SetPlima(bool on);
/// Sets Speed (1..6; any other value is ignored) and shows its name. The
/// running phase keeps its length; the next phase uses the new speed.
void SetPlimaSpeed(uint8_t new_speed);
/// Stops, sets the range to 1..PhaseCount, position 0, speed NORMAL, clears
/// the repeat stack and shows position, begin and end. Keeps the link state
/// and the registers.
void ResetPlima();
/// Position just before BeginPos, TicksLeft 0, repeat stack cleared, the three
/// numbers shown; playing, speed, range and registers stay.
void RestartPlima();

// Gated reads and single stores for the console.

/// True while Playing is on.
bool PlimaPlaying();
/// True while the player is linked (OldTickVector non-null).
bool PlimaLinked();
/// The current Speed.
uint8_t PlimaSpeed();
/// The current Position.
uint16_t PlimaPosition();
/// True when the position stands on an end phase (AtEndPhase).
bool PlimaAtEndPhase();
/// The play range's bounds.
uint16_t PlimaBeginPos();
uint16_t PlimaEndPos();
/// One store into BeginPos or EndPos; the range editor keeps
/// 1 <= BeginPos < EndPos <= PhaseCount.
void SetPlimaBeginPos(uint16_t pos);
void SetPlimaEndPos(uint16_t pos);
