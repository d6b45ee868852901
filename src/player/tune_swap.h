// A new tune in place of the one playing, between two ticks: the recompile
// on save compiles into a table of its own while the player plays on, then
// hands it over here in one step under the interrupt gate, so a tick sees
// either the old tune or the new one, never a mixture.
#pragma once

#include <cstdint>

#include "tune/phase.h"

/// Copies the table's kPhaseTableSize entries over PhaseTable and sets
/// PhaseCount to count, all under the gate. Playing goes on:
/// - Play goes on at the same position in the new tune while it is still
///   inside it (at most count): the next tick begins the new tune's phase
///   there afresh, with its own pitch and length (the old phase's tone and
///   remaining ticks are gone). Past the new tune's end play goes on at the
///   range's begin at the next tick.
/// - The range stays where it still fits (1 <= BeginPos < EndPos <= count);
///   one that no longer fits, or that was the whole old tune, becomes the
///   whole new tune, 1..count.
/// - Open repeat blocks stay as long as their REPEAT is still a REPEAT
///   phase of the new tune; from the first that is not, they are closed.
/// - Playing, Speed, the registers and the link stay as they are.
/// Shows the position and the range.
void ReplaceTune(const PlimaPhase* table, uint16_t count);
