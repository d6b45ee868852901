#include "testing/machine/machine_reset.h"

#include "machine/start.h"
#include "platform/pc/pc_seams.h"
#include "platform/pc/speaker.h"
#include "platform/pc/text_console.h"
#include "platform/pc/tick.h"
#include "player/controls.h"
#include "player/phase_table.h"

namespace testing_support {

void ResetMachine() {
  platform::ResetTicks();
  platform::ResetSpeaker();
  platform::ResetTextConsole();
  StartModules();
}

void StartTune(const PlimaPhase* phases, size_t count, uint8_t speed, bool play) {
  uint16_t i = 0;
  for (size_t k = 0; k < count; ++k) PhaseTable[++i] = phases[k];
  PhaseCount = i;
  LinkPlima(ON);
  ResetPlima();
  SetPlimaSpeed(speed);
  if (play) SetPlima(ON);
}

}  // namespace testing_support
