#include "machine/clock.h"

#include <string>

#include "platform/pc/tick.h"
#include "platform/process.h"
#include "platform/sound/sound_device.h"
#include "toolkit/screen.h"

void StartMachineClock() {
  // The PC speaker, opened before the console started, takes the changes
  // at the wall-clock tick; else a sound device plays and its callback
  // fires the ticks, or with none the wall-clock tick drives a silent tune.
  if (platform::SpeakerDeviceOpen()) {
    // Row 18 as for a missing sound device, should the speaker's reader go.
    platform::SetSpeakerDeviceLostHook([] {
      WriteAt(3, 18, "PC speaker gone: playing silently.");
      platform::PlainLine("PC speaker gone: playing silently.");
    });
    platform::StartRealTimeTick();
    return;
  }
  std::string why_not;
  platform::QuietSoundLibraries();
  if (!platform::StartSoundAndClock(&why_not)) {
    // The one text of the program's own: row 18 is blank inside the
    // options frame, and row 25 is not shown on a terminal of 24 rows.
    WriteAt(3, 18, "No sound device: playing silently.");
    platform::PlainLine("No sound device: playing silently.");
  }
}
