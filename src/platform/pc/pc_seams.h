// The PC module's test seams: the resets a test makes between two runs of the
// machine, which the program never makes. They are defined in pc_seams.cc,
// which only the test programs link (through the platform's test kit): a call
// from the program does not link.
#pragma once

namespace platform {

/// Back to the start state: default vector, no ticks fired, the real-time
/// tick stopped.
void ResetTicks();
/// Back to the start state: speaker off, no output; the old output is not
/// told.
void ResetSpeaker();
/// Empties the key queue and lowers the quit request.
void ResetKeyboard();

}  // namespace platform
