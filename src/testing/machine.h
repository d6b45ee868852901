// The machine as the program finds it at start, for every test that runs
// the player or the console: the manual tick source at tick 0 with the
// default vector, the speaker off with no tone output, a blank text page,
// then the modules started in the program's own order.
#pragma once

namespace testing_support {

void ResetMachine();

}  // namespace testing_support
