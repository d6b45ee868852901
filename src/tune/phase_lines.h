// The phase-to-line map of the last compile: the source line each phase was
// compiled from, kept beside the table so a phase can be named by its line
// (a play range from "@LINE", a trace's line column, the "--map" listing)
// and a line by its first phase. Filled by the compile's emit step, one
// store a phase; a fixed table, nothing allocated.
#pragma once

#include <cstdint>

#include "tune/phase.h"

/// PhaseLine[i]: the line of phase i, 1-based; entry 0 and the entries above
/// the count of the last compile are 0.
extern uint32_t PhaseLine[kPhaseTableSize];

/// The first of phases 1..count compiled from the line or a later one; 0
/// when none is. `lines` is a map of that form: the last compile's, or one
/// kept from an earlier compile.
uint16_t FirstPhaseAtLine(uint32_t line, uint16_t count, const uint32_t* lines = PhaseLine);
