// The performance as GRUB's start-up tune: one line for /etc/default/grub,
//   GRUB_INIT_TUNE="TEMPO PITCH DURATION PITCH DURATION ..."
// the pitch in Hz (0 a rest), the duration in beats of 60 / TEMPO seconds.
// GRUB waits 60000 * DURATION / TEMPO milliseconds, rounded down to the
// millisecond, so the finest grid it keeps exactly is the millisecond:
// TEMPO 60000, each duration a number of milliseconds, each tone's end
// rounded to the millisecond nearest its true time from where the tune
// stands (the error stays within half a millisecond). A duration is 16
// bits in GRUB: a longer tone is split. A comment line goes before it.
#pragma once

#include "writers/performance.h"

/// The line of the performance; timing says "tempo 60000".
WrittenTune GrubTuneText(const Performance& performance);
