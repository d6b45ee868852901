#include "player/controls.h"

#include <algorithm>

#include "platform/pc/gate.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "player/phase_table.h"
#include "player/status_cells.h"
#include "player/tick_handler.h"

namespace {

using platform::InterruptsOff;

// The texts of the controls, through the screen the program installed.
void ShowText(int column, int row, std::string_view text) {
  if (const auto write = GetPlayerScreen().write_at) write(column, row, text);
}

void ShowHiText(int column, int row, std::string_view text) {
  if (const auto write = GetPlayerScreen().write_hi_at) write(column, row, text);
}

// Where the controls write their texts; the console keeps the whole screen
// as the window while the player runs, so these are screen cells.
constexpr int kLinkColumn = 9, kLinkRow = 4;

// Position, then BeginPos, then EndPos, each right-aligned in 4 characters.
void ShowNumbers() {
  ShowText(kPositionColumn, kPositionRow, FourWide(Position).data());
  ShowText(kBeginColumn, kRangeRow, FourWide(BeginPos).data());
  ShowText(kEndColumn, kRangeRow, FourWide(EndPos).data());
}

void ClearRepeatStack() {
  RepeatDepth = 0;
  std::fill(std::begin(RepeatStack), std::end(RepeatStack), RepeatFrame{});
}

}  // namespace

void InitPlayer() {
  {
    InterruptsOff gate;
    OldTickVector = nullptr;
    Playing = OFF;
    PhaseCount = 0;
    EndPos = 0;
    BeginPos = 1;
    ResetPlima();
  }
  AllocatePhaseTable();
}

void LinkPlima(bool on) {
  if (on) {
    {
      // No tick may find the handler installed with OldTickVector still null.
      InterruptsOff gate;
      if (OldTickVector == nullptr) {
        OldTickVector = platform::GetTickVector();
        platform::SetTickVector(TickHandler);
      }
    }
    ShowHiText(kLinkColumn, kLinkRow, "LINKED  ");
    return;
  }
  platform::TickVector old;
  {
    InterruptsOff gate;
    old = OldTickVector;
    if (old != nullptr) platform::SetTickVector(old);
  }
  if (old != nullptr) {
    // Cleared only now, when the handler can no longer be entered. No tick
    // will stop the tone that sounds now: it stops here, or it would sound
    // until the next SetPlima(OFF) or ResetPlima.
    InterruptsOff gate;
    OldTickVector = nullptr;
    platform::SpeakerOff();
  }
  ShowHiText(kLinkColumn, kLinkRow, "UNLINKED");
}

void SetPlima(bool on) {
  InterruptsOff gate;
  Playing = on;
  if (!on) platform::SpeakerOff();
  ShowHiText(kPlayStateColumn, kPlayStateRow, on ? "PLAY" : "STOP");
  if (const auto tell = GetPlayerScreen().play_state) tell(on);
}

void SetPlimaSpeed(uint8_t new_speed) {
  if (new_speed < HYPERFAST || new_speed > HYPERSLOW) return;
  InterruptsOff gate;
  Speed = new_speed;
  ShowSpeedName();
}

void ResetPlima() {
  InterruptsOff gate;
  SetPlima(OFF);
  BeginPos = 1;
  EndPos = PhaseCount;
  Position = 0;
  TicksLeft = 0;
  SetPlimaSpeed(NORMAL);
  ShowNumbers();
  ClearRepeatStack();
}

void RestartPlima() {
  InterruptsOff gate;
  Position = static_cast<uint16_t>(BeginPos - 1);
  TicksLeft = 0;
  ShowNumbers();
  ClearRepeatStack();
}

bool PlimaPlaying() {
  InterruptsOff gate;
  return Playing;
}

bool PlimaLinked() {
  InterruptsOff gate;
  return OldTickVector != nullptr;
}

uint8_t PlimaSpeed() {
  InterruptsOff gate;
  return Speed;
}

uint16_t PlimaPosition() {
  InterruptsOff gate;
  return Position;
}

bool PlimaAtEndPhase() {
  InterruptsOff gate;
  return AtEndPhase();
}

uint16_t PlimaBeginPos() {
  InterruptsOff gate;
  return BeginPos;
}

uint16_t PlimaEndPos() {
  InterruptsOff gate;
  return EndPos;
}

void SetPlimaBeginPos(uint16_t pos) {
  InterruptsOff gate;
  BeginPos = pos;
}

void SetPlimaEndPos(uint16_t pos) {
  InterruptsOff gate;
  EndPos = pos;
}
