#include "tune/phase_lines.h"


uint16_t FirstPhaseAtLine(uint32_t line, uint16_t count, const uint32_t* lines) {
  // Lines grow with the phases, so the first at or after the line is the
  // first whose line is not below it.
  for (uint32_t i = 1; i <= count && i <= kMaxPhases; ++i) {
    if (lines[i] >= line) return static_cast<uint16_t>(i);
  }
  return 0;
}
