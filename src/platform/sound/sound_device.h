// The live sound: the speaker's changes played through the host's audio
// device.
//
// Opening installs a tone output (speaker.h). Each change is queued with its
// PIT time; the device's audio callback takes the queue and renders the
// square wave (synth.h) on the device's own sample clock. The tick thread is
// the master clock: the first change is placed kSoundLatencyMs ahead of the
// device's play position and every later one at the same offset from its
// PIT time, so each tone lasts exactly its ticks. When the two clocks drift
// apart so far that a change would land in the past, or more than twice the
// latency ahead, the offset is taken afresh at the next change.
//
// With no usable device the silent "dummy" driver runs instead, so the
// program keeps its timing and runs on without sound. SDL_AUDIODRIVER picks
// the driver as usual ("disk" with SDL_DISKAUDIOFILE writes the raw S16
// samples to a file).
#pragma once

#include <string>

namespace platform {

/// How far the sound runs behind the tick: enough for a few device buffers.
constexpr int kSoundLatencyMs = 70;

/// Opens the audio device (48000 Hz mono S16, or what the device offers) and
/// installs its tone output. The host closes it at Halt.
/// Returns false when no real device could be opened: *why_not says why, and
/// the silent dummy device runs in its place. Opening again while open
/// changes nothing and gives the first answer.
bool OpenSoundDevice(std::string* why_not);
/// Silences the speaker's sound, then closes the device and removes its tone
/// output. Nothing happens when no device is open.
void CloseSoundDevice();
/// True while a device is open, the dummy included.
bool SoundDeviceOpen();
/// The sample rate of the open device, 0 when none is open.
int SoundSampleRateHz();

/// Silences the device while the process is stopped (SIGTSTP): the tone
/// stops at once, without a click, and the device plays the silence out.
void PauseSoundDevice();
/// After SIGCONT: the tone the speaker holds sounds again.
void ResumeSoundDevice();

}  // namespace platform
