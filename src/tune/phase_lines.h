// The phase-to-line map of a compile: the source line each phase was
// compiled from, kept beside the table (CompileTarget::phase_lines) so a
// phase can be named by its line (a play range from "@LINE", a trace's line
// column, the "--map" listing) and a line by its first phase. Entry i is the
// line of phase i, 1-based; entry 0 and the entries above the count are 0.
#pragma once

#include <cstdint>

#include "tune/phase.h"

/// The first of phases 1..count compiled from the line or a later one; 0
/// when none is. `lines` is a map of that form: the last compile's, or one
/// kept from an earlier compile.
uint16_t FirstPhaseAtLine(uint32_t line, uint16_t count, const uint32_t* lines);
