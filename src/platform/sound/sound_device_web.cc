// The sound devices of the web build: none. A page plays the tune through
// its own audio (the synthesiser driven from the audio callback), never
// through the program's devices, and a batch run opens none; so nothing
// opens, and a player is driven by the wall-clock tick as with no device.
#include "platform/pc/tick.h"
#include "platform/sound/sound_device.h"

namespace platform {
namespace {
constexpr char kNoDevice[] = "this build has no sound device";
}  // namespace

bool OpenSoundDevice(std::string* why_not) {
  if (why_not) *why_not = kNoDevice;
  return false;
}
void CloseSoundDevice() {}
void HoldSoundDeviceForFork() {}
void ReleaseSoundDeviceAfterFork() {}
bool SoundDeviceOpen() { return false; }
int SoundSampleRateHz() { return 0; }

bool StartSoundAndClock(std::string* why_not) {
  OpenSoundDevice(why_not);
  StartRealTimeTick();
  return false;
}

void QuietSoundLibraries() {}
void PauseSoundDevice() {}
void ResumeSoundDevice() {}

bool OpenSpeakerDevice(const std::string&, std::string* why_not) {
  if (why_not) *why_not = "this build has no PC speaker";
  return false;
}
void CloseSpeakerDevice() {}
bool SpeakerDeviceOpen() { return false; }
void SetSpeakerDeviceLostHook(void (*)()) {}
void PauseSpeakerDevice() {}
void ResumeSpeakerDevice() {}

}  // namespace platform
