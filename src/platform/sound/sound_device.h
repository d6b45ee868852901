// The live sound: the speaker's changes played through a sound device.
//
// The host's audio device (SDL2): its sample clock is the tune's clock. The
// audio callback fires every tick whose sample falls inside the buffer it
// renders and synthesises the buffer with the ticks' changes at their
// samples (tick_clock.h), so the live stream is the render of the tune
// sample for sample, at any load; a change the foreground makes (a key)
// sounds from the next buffer on. With no usable device, or with SDL's silent
// "dummy" driver asked for, no device is opened: the tune plays silently and
// the wall-clock tick thread drives it. SDL_AUDIODRIVER picks the driver as
// usual ("disk" with SDL_DISKAUDIOFILE writes the raw S16 samples to a file).
//
// The kernel's PC speaker (the pcspkr evdev device): each change is an
// EV_SND / SND_TONE event written at once, on the wall-clock tick.
//
// The host closes both at Halt and pauses both while the process is stopped.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

/// Opens the audio device (48000 Hz mono S16, or what the device offers) and
/// installs its tone output. The host closes it at Halt.
/// Returns false when no device could be opened: *why_not says why, and
/// nothing is opened. SDL's "dummy" driver opens nothing either, and is
/// true: silence was asked for. Opening again before a close changes
/// nothing and gives the first answer.
bool OpenSoundDevice(std::string* why_not);
/// Silences the speaker's sound, then closes the device and removes its tone
/// output. Nothing happens when no device is open. In a process forked from
/// the one that opened it, the device is forgotten, never touched.
void CloseSoundDevice();
/// Before a fork of a process that plays (called by the player library's
/// fork handler, gate not held): a driver that writes its samples through
/// stdio (SDL's "disk") has its thread held between two writes, so that
/// stdio can be emptied and the child's exit writes none of them again. It
/// waits at most four callbacks' time and a little; with any other driver
/// it does nothing. ReleaseSoundDeviceAfterFork, in the parent and the child
/// alike, lets the thread go on.
void HoldSoundDeviceForFork();
void ReleaseSoundDeviceAfterFork();
/// True while a device is open and plays; its audio callback then fires the
/// ticks. False with none: the wall-clock tick thread must run.
bool SoundDeviceOpen();
/// The sample rate of the open device, 0 when none is open.
int SoundSampleRateHz();

/// The sound and the clock under a player: opens the sound device
/// (OpenSoundDevice's answer, *why_not when false), then starts the
/// wall-clock tick thread unless the device's callback fires the ticks.
bool StartSoundAndClock(std::string* why_not);

/// For a program that owns the process (not a library): SDL's log and ALSA's
/// error messages go nowhere instead of over the screen, and SDL installs no
/// signal handlers. Before the first OpenSoundDevice.
void QuietSoundLibraries();

/// Silences the device while the process is stopped (SIGTSTP): the tone
/// stops at once, without a click, and the device plays the silence out.
void PauseSoundDevice();
/// After SIGCONT: the tone the speaker holds sounds again.
void ResumeSoundDevice();

/// Where the kernel's PC speaker is found.
constexpr char kDefaultSpeakerDevice[] = "/dev/input/by-path/platform-pcspkr-event-spkr";

/// Opens the PC speaker's event device at path (a FIFO or a file does for a
/// test) and installs its tone output. False, with *why_not saying what is
/// missing and how to get it, when it cannot be opened for writing.
bool OpenSpeakerDevice(const std::string& path, std::string* why_not);
/// Silences the speaker, removes its tone output and closes the device; a
/// reader that has stopped reading gets a moment (2 s) to take the final
/// silence. Nothing happens when it is not open.
void CloseSpeakerDevice();
/// True while the PC speaker's device is open.
bool SpeakerDeviceOpen();
/// Called once, with the gate held, when the device goes away under a
/// playing run (the reader of a FIFO ended): the run carries on silently on
/// the wall-clock tick, and the hook may say so on the screen.
void SetSpeakerDeviceLostHook(void (*hook)());
/// Silent while the process is stopped; the held tone again after SIGCONT.
void PauseSpeakerDevice();
void ResumeSpeakerDevice();
/// The value of an SND_TONE event for a divisor: the kernel divides 1193182
/// by it, so the value whose quotient is the divisor, or the nearest one;
/// 0 (silence) for divisor 0.
int32_t SpeakerToneValue(uint32_t divisor);

}  // namespace platform
