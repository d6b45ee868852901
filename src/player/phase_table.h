// The player's data module: the phase table it plays, filled by the compile
// the program runs (CompileSource) or by the load of a ".PLW" file before the
// tick is linked, and read by the player, the range editor and the export.
#pragma once

#include <cstdint>

#include "tune/phase.h"

/// Allocated and zero-filled once at start-up (AllocatePhaseTable).
extern PlimaPhase* PhaseTable;
/// The number of phases compiled: 0 until a compile succeeds.
extern uint16_t PhaseCount;

/// Allocates the table from the heap and fills it with zero bytes; sets
/// PhaseCount to 0. Once, from the player's start-up.
void AllocatePhaseTable();
