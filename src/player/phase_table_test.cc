#include "player/phase_table.h"

#include <gtest/gtest.h>

namespace {

TEST(PhaseTableTest, AllocationClearsTableAndCount) {
  AllocatePhaseTable();
  PhaseTable[kMaxPhases] = PlimaPhase{6, 12, 65535};
  PhaseCount = 9;
  AllocatePhaseTable();
  EXPECT_EQ(PhaseCount, 0);
  for (int i = 0; i < kPhaseTableSize; ++i) {
    ASSERT_EQ(PhaseTable[i].Octave | PhaseTable[i].Note | PhaseTable[i].Duration, 0) << i;
  }
}

}  // namespace
