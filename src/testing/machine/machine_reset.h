// The machine as the program finds it at start, for every test that runs
// the player or the console: the manual tick source at tick 0 with the
// default vector, the speaker off with no tone output, a blank text page,
// then the modules started in the program's own order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tune/phase.h"

namespace testing_support {

void ResetMachine();

/// States the table (entries 1..count from phases), resets the player over
/// it, links, sets the speed and, when asked, switches playing on.
void StartTune(const PlimaPhase* phases, size_t count, uint8_t speed, bool play);

}  // namespace testing_support
