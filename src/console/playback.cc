#include "console/playback.h"

#include <string>

#include "platform/pc/tick.h"
#include "platform/sound/sound_device.h"
#include "player/player.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

void StartModules() {
  InitToolkit();
  SetPlayerScreen({&WriteAt, &WriteHiAt, VideoBuffer});
  InitPlayer();
}

void StartPlayer() {
  LinkPlima(ON);
  SetPlima(OFF);
  ResetPlima();
  SetPlimaSpeed(NORMAL);
}

void StartMachineClock() {
  std::string why_not;
  if (!platform::OpenSoundDevice(&why_not)) {
    WriteAt(1, 25, "No sound device: playing silently.");
  }
  platform::StartRealTimeTick();
}
