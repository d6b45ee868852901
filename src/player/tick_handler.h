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

/// When set, playback that passes EndPos stops there as at the music's end
/// phase (STOP shown), instead of going on at BeginPos: a range played once.
/// Off unless a program sets it; written under the gate.
extern bool PlayRangeOnce;

/// Plays the tune silently from its start (position 0, the whole tune as
/// the range, speed NORMAL, no repeat block open, the registers as they are)
/// until a phase step first reaches phase `target`, and leaves the player
/// as the tune stands there: Position just before it (the next step lands on
/// it), TicksLeft 0, the speed, the registers and the open repeat blocks as
/// the way there left them; the play range as it was, and stopped. False,
/// with the position undefined, when the tune ends or `max_ticks` ticks of
/// it pass first, or the target is no phase of the tune. The speaker is off
/// afterwards. Called under the gate, with the player not linked.
bool SeekPlima(uint16_t target, uint64_t max_ticks);
