// PlayerState, the unit's start-up and the five controls, with the gated
// accessors the console reads and writes the state through.
#include <algorithm>

#include "platform/pc/gate.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "player/player.h"
#include "player/status_cells.h"
#include "player/tick_handler.h"

uint16_t BeginPos = 1;
uint16_t EndPos = 0;
uint16_t Position = 0;
uint16_t TicksLeft = 0;
uint8_t Speed = NORMAL;
RepeatFrame RepeatStack[kRepeatFrames] = {};
uint8_t Registers[kRegisterCount] = {};
uint8_t RepeatDepth = 0;
platform::TickVector OldTickVector = nullptr;
bool Playing = OFF;

namespace {

using platform::InterruptsOff;

PlayerScreen screen;

void WriteAt(int column, int row, std::string_view text) {
  if (screen.write_at) screen.write_at(column, row, text);
}

void WriteHiAt(int column, int row, std::string_view text) {
  if (screen.write_hi_at) screen.write_hi_at(column, row, text);
}

// Where the controls write their texts; the console keeps the whole screen
// as the window while the player runs, so these are screen cells.
constexpr int kLinkColumn = 9, kLinkRow = 4;
constexpr int kBeginColumn = 46, kEndColumn = 58, kRangeRow = 2;

// Position, then BeginPos, then EndPos, each right-aligned in 4 characters.
void ShowNumbers() {
  WriteAt(kPositionColumn, kPositionRow, FourWide(Position).data());
  WriteAt(kBeginColumn, kRangeRow, FourWide(BeginPos).data());
  WriteAt(kEndColumn, kRangeRow, FourWide(EndPos).data());
}

void ClearRepeatStack() {
  RepeatDepth = 0;
  std::fill(std::begin(RepeatStack), std::end(RepeatStack), RepeatFrame{});
}

}  // namespace

void SetPlayerScreen(const PlayerScreen& s) {
  InterruptsOff gate;
  screen = s;
}

const PlayerScreen& GetPlayerScreen() { return screen; }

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
    WriteHiAt(kLinkColumn, kLinkRow, "LINKED  ");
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
  WriteHiAt(kLinkColumn, kLinkRow, "UNLINKED");
}

void SetPlima(bool on) {
  InterruptsOff gate;
  Playing = on;
  if (!on) platform::SpeakerOff();
  WriteHiAt(kPlayStateColumn, kPlayStateRow, on ? "PLAY" : "STOP");
  if (screen.play_state) screen.play_state(on);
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
