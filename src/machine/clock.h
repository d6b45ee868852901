// The clock that ticks under a run that plays: the console's and the
// language server's.
#pragma once

/// The machine under the console: the speaker on the sound device, whose
/// sample clock fires the timer tick, or on the PC speaker's device (opened
/// before) with the tick from the real-time clock. Without a sound device
/// the tune plays on silently on the real-time clock, and row 18, blank
/// inside the options frame, says so.
void StartMachineClock();
