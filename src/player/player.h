// The tick player: one global music player that plays PhaseTable through the
// PC speaker from the timer tick.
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
// begun or done. The gated accessors below are the console's way in.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc/tick.h"
#include "player/phase.h"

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

/// The unit's start-up, once, after the toolkit's (the status cells go
/// through VideoBuffer): unlinked, stopped, PhaseCount 0, range 1..0, then
/// ResetPlima with its screen texts, then the phase table is allocated.
void InitPlayer();

/// ON: installs TickHandler on the tick (once: linking twice keeps the vector
/// found the first time); OFF: puts the old vector back. Writes "LINKED  " or
/// "UNLINKED" at (9, 4). Touches not Playing; unlinking silences the speaker,
/// since no tick would stop the tone that sounds.
void LinkPlima(bool on);
/// Sets Playing; OFF also silences the speaker. Writes "PLAY" or "STOP" at
/// (28, 4). Position and TicksLeft stay: ON goes on where OFF stopped.
void SetPlima(bool on);
/// Sets Speed (1..6; any other value is ignored) and shows its name. The
/// running phase keeps its length; the next phase uses the new speed.
void SetPlimaSpeed(uint8_t new_speed);
/// Stops, sets the range to 1..PhaseCount, position 0, speed NORMAL, clears
/// the repeat stack and shows position, begin and end. Keeps the link state
/// and the registers.
void ResetPlima();
/// Position just before BeginPos, TicksLeft 0, repeat stack cleared, the three
/// numbers shown; playing, speed, range and registers stay.
void RestartPlima();

// Gated reads and single stores for the console.

/// True while Playing is on.
bool PlimaPlaying();
/// True while the player is linked (OldTickVector non-null).
bool PlimaLinked();
/// The current Speed.
uint8_t PlimaSpeed();
/// The current Position.
uint16_t PlimaPosition();
/// The play range's bounds.
uint16_t PlimaBeginPos();
uint16_t PlimaEndPos();
/// One store into BeginPos or EndPos; the range editor keeps
/// 1 <= BeginPos < EndPos <= PhaseCount.
void SetPlimaBeginPos(uint16_t pos);
void SetPlimaEndPos(uint16_t pos);
