#include "testing/machine.h"

#include "console/playback.h"
#include "platform/pc/speaker.h"
#include "platform/pc/text_console.h"
#include "platform/pc/tick.h"

namespace testing_support {

void ResetMachine() {
  platform::ResetTicks();
  platform::ResetSpeaker();
  platform::ResetTextConsole();
  StartModules();
}

}  // namespace testing_support
