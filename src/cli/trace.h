// The trace: a tune played on a virtual clock, for tune writers and tests.
//
// The source is compiled as the console would (its log on standard error),
// the player is started as the program starts it (linked, stopped, reset,
// speed NORMAL), the play range is set when asked, playing is switched on and
// the real TickHandler runs on the manual tick source, with no terminal and
// no sound. After each tick one line goes to standard output:
//   tick position ticks_left playing speed tone line
// ticks counted from 1, playing as 1 or 0, tone as the frequency in Hz the
// handler last gave the speaker, or "off", line the source line the
// position's phase was compiled from (0 before the first phase).
#pragma once

#include <cstdint>
#include <string>

/// Compiles the source and traces that many ticks. begin and end set the
/// play range first (as the command line gave them; empty: not given, the
/// reset's bound stays);
/// the range must keep 1 <= begin < end <= PhaseCount, as the range editor
/// does; a begin starts as the tune sounds there (StartBatchPlayer), `once`
/// stops the tune at the range's end. Returns the exit code: 0 traced, 1 the
/// compile failed, 2 the range is not allowed or its begin never reached.
int RunTrace(int64_t ticks, const std::string& source, const std::string& begin,
             const std::string& end, bool once = false);
