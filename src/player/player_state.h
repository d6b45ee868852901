// The tick player's state: one global music player that plays PhaseTable
// through the PC speaker from the timer tick (the controls in
// player/controls.h, the tick in player/tick_handler.h).
//
// The player plays only while it is both linked (TickHandler installed as the
// tick vector, OldTickVector non-null) and playing (Playing on). On every tick
// the handler counts the current phase down; when it runs out it steps through
// the table, sounds notes and carries out the control phases, writes its
// status cells into video memory and chains to the vector it replaced.
//
// PlayerState is shared between the foreground and the tick. The tick runs
// with the interrupt gate held; the foreground holds the gate for every store
// into the state and for every read of a field the tick writes too. Each
// control holds it for its whole run, so a tick sees a control either not yet
// begun or done. The gated accessors of the controls are the console's way in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/pc/tick.h"
#include "player/phase_table.h"
#include "tune/phase.h"

/// Arguments of LinkPlima and SetPlima.
constexpr bool ON = true;
constexpr bool OFF = false;

// The speeds HYPERFAST..HYPERSLOW stand beside the phase record (phase.h).

/// The repeat stack holds 10 frames, the register file 15 byte registers.
constexpr int kRepeatFrames = 10;
constexpr int kRegisterCount = 15;

/// One open repeat block.
struct RepeatFrame {
  uint16_t ReturnPos;    // index of the REPEAT phase that opened the block
  uint16_t RepeatsLeft;  // repetitions of the body still to come
};

// PlayerState: the player's globals, in their order.

/// First phase of the play range: where playback goes on after EndPos.
extern uint16_t BeginPos;
/// Last phase of the play range.
extern uint16_t EndPos;
/// Index into PhaseTable of the current phase; 0 before the first phase.
extern uint16_t Position;
/// Ticks still to run of the current phase; 0: the next tick begins the next.
extern uint16_t TicksLeft;
/// Current speed, HYPERFAST..HYPERSLOW.
extern uint8_t Speed;
/// Open repeat blocks: frame n (1..10) is RepeatStack[n - 1]; frame
/// RepeatDepth is the innermost, frames above it are stale.
extern RepeatFrame RepeatStack[kRepeatFrames];
/// Registers X1..X15: Xn is Registers[n - 1]; arithmetic modulo 256.
extern uint8_t Registers[kRegisterCount];
/// Number of open frames, 0..10.
extern uint8_t RepeatDepth;
/// The tick vector found when the player linked; null while unlinked.
extern platform::TickVector OldTickVector;
/// The play/stop switch.
extern bool Playing;

/// What a phase step reads and writes besides the cells and TicksLeft (the
/// phase table and the play range stand still while the player steps): when
/// this state comes round again, the steps from there repeat it for ever.
struct StepState {
  uint16_t position;
  uint8_t speed;
  uint8_t depth;
  uint8_t registers[kRegisterCount];
  RepeatFrame stack[kRepeatFrames];
};

/// The player's step state as it stands.
inline StepState CurrentStepState() {
  StepState s{Position, Speed, RepeatDepth, {}, {}};
  std::copy(std::begin(Registers), std::end(Registers), s.registers);
  std::copy(std::begin(RepeatStack), std::end(RepeatStack), s.stack);
  return s;
}

/// True when the player's state is s again: the position first, which
/// differs on almost every step, so most steps compare one field.
inline bool StepStateIs(const StepState& s) {
  if (s.position != Position || s.speed != Speed || s.depth != RepeatDepth) return false;
  if (!std::equal(std::begin(s.registers), std::end(s.registers), std::begin(Registers))) {
    return false;
  }
  return std::equal(std::begin(s.stack), std::end(s.stack), std::begin(RepeatStack),
                    [](const RepeatFrame& x, const RepeatFrame& y) {
                      return x.ReturnPos == y.ReturnPos && x.RepeatsLeft == y.RepeatsLeft;
                    });
}

/// Puts the player back into the step state s.
inline void RestoreStepState(const StepState& s) {
  Position = s.position;
  Speed = s.speed;
  RepeatDepth = s.depth;
  std::copy(std::begin(s.registers), std::end(s.registers), Registers);
  std::copy(std::begin(s.stack), std::end(s.stack), RepeatStack);
}

/// True when the position stands on an end phase (ENDPLW): playing that
/// stopped there stopped at the tune's own end.
inline bool AtEndPhase() {
  return Position <= kMaxPhases && IsControl(PhaseTable[Position], kEndPlw);
}

/// Where the player's texts and cells go: the screen writers of the program
/// (WriteAt, WriteHiAt) and its text page (VideoBuffer). A program installs
/// them before InitPlayer; one without a screen (the player library) leaves
/// them unset, and the player then shows nothing.
struct PlayerScreen {
  void (*write_at)(int column, int row, std::string_view text) = nullptr;
  void (*write_hi_at)(int column, int row, std::string_view text) = nullptr;
  uint8_t* cells = nullptr;
  /// Told the play state each time it is shown (SetPlima, and the tick at
  /// the music's end), under the gate: for a run whose screen nobody sees.
  void (*play_state)(bool playing) = nullptr;
};
void SetPlayerScreen(const PlayerScreen& screen);
/// The screen installed, for the status cells.
const PlayerScreen& GetPlayerScreen();
