#include "player/phase_table.h"

#include <cstring>

PlimaPhase* PhaseTable = nullptr;
uint16_t PhaseCount = 0;

void AllocatePhaseTable() {
  // One heap block for the whole run, never freed. A later call (the tests
  // start every case from a clean table) only clears it again.
  if (PhaseTable == nullptr) PhaseTable = new PlimaPhase[kPhaseTableSize];
  std::memset(PhaseTable, 0, sizeof(PlimaPhase) * kPhaseTableSize);
  PhaseCount = 0;
}
