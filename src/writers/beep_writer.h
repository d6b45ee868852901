// The performance as a shell script of one beep command (the Linux PC
// speaker's beep): "-f HZ -l MS" for each tone, the tones joined by "-n",
// a rest as "-D MS", the delay after the tone before it (a rest before the
// first tone is a tone of no length with that delay). Lengths are whole
// milliseconds, each tone's end rounded to the millisecond nearest its true
// time from where the script stands, so the error stays within half a
// millisecond. The script starts with "#!/bin/sh" and is written executable;
// the command is continued over lines of up to 72 characters.
#pragma once

#include "writers/performance.h"

/// The script of the performance; timing says "1 ms".
WrittenTune BeepScriptText(const Performance& performance);
