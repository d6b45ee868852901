#include "player/player_state.h"

#include "platform/pc/gate.h"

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

PlayerScreen screen;

}  // namespace

void SetPlayerScreen(const PlayerScreen& s) {
  platform::InterruptsOff gate;
  screen = s;
}

const PlayerScreen& GetPlayerScreen() { return screen; }
