// The player's timer-tick handler: the interpreter of PhaseTable.
//
// On each tick it counts the current phase down; when the phase has run out
// it steps through the table until a phase takes time (a note, a pause, the
// end, an undefined code), carrying out the control phases on the way: a
// small machine with a repeat stack, jumps, speed changes and 15 byte
// registers. It writes the speaker, PlayerState and the status cells only,
// never reads a clock, allocates nothing, and at its end chains to
// OldTickVector. It runs with the interrupt gate held.
#pragma once

#include <cstdint>

/// A cycle of control phases with nothing on it that takes time (a JMP onto
/// itself, a JNZ loop whose register never reaches zero) would keep one tick
/// stepping for ever: after this many control phases (codes 2 to 10) the tick
/// stops stepping and ends silent with TicksLeft 0, and the next tick steps
/// on from there. The steps are counted, not all taken one by one: whole
/// rounds of a cycle, of an empty repeat block and of a count to zero are
/// carried out at once, with what single steps would leave.
constexpr uint32_t kMaxControlPhasesPerTick = 65536;

/// The tick vector that LinkPlima installs; nothing else calls it.
void TickHandler();
