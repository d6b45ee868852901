/*
 * Drives the process's single player, whose state is the player's globals plus the flags kept
 * here. After StartPlayerOnce, LoadPhases replaces the tune and resets the player; Link installs
 * the tick handler and starts sound and clock, and Unlink or ShutDown undoes that in the same
 * order, handler first. Loads and snapshots hold the gate so that a tick cannot fall in the
 * middle, but the clock must be stopped without it.
 */
#include "plw/machine.h"

#include <cstring>

#include "platform/pc/gate.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "platform/sound/sound_device.h"
#include "player/controls.h"
#include "player/phase_file.h"

namespace plw {
namespace {

using platform::InterruptsOff;

bool player_started = false;
// The sound device and the tick run: from a link to the next unlink.
bool machine_running = false;
// The outcome of the last start, kept with its reason so that a repeated Link gives the same
// answer without opening the device again.
bool device_plays = false;
std::string device_why_not;

void StopMachine() {
  if (!machine_running) return;
  platform::StopRealTimeTick();  // never with the gate held
  platform::CloseSoundDevice();  // silences what the device still holds
  machine_running = false;
}

}  // namespace

void StartPlayerOnce() {
  if (player_started) return;
  player_started = true;
  InitPlayer();
}

std::string_view MusicFileHeaderBytes() { return kMusicFileHeader; }

size_t LargestMusicFile() { return kMaxMusicFileBytes; }

void LoadPhases(uint16_t count, const uint8_t* records, bool with_end) {
  // With count 3 and with_end, entries 1..4 are read, so records must hold five, yet PhaseCount
  // stays 3. At kMaxPhases there is no room for the extra entry.
  const int last = with_end && count < kMaxPhases ? count + 1 : count;
  InterruptsOff gate;
  std::memset(PhaseTable, 0, sizeof(PlimaPhase) * kPhaseTableSize);
  for (int i = 1; i <= last; ++i) {
    PhaseTable[i] = DecodePhase(records + kPhaseRecordBytes * i);
  }
  PhaseCount = count;
  std::memset(Registers, 0, sizeof Registers);
  ResetPlima();
}

bool Link(std::string* why_not) {
  if (!machine_running) {
    device_why_not.clear();
    device_plays = platform::StartSoundAndClock(&device_why_not);
    // Set even when no device plays: the tune then runs silently, and StopMachine must still stop
    // its tick.
    machine_running = true;
  }
  LinkPlima(ON);
  if (!device_plays) *why_not = device_why_not;
  return device_plays;
}

void Unlink() {
  LinkPlima(OFF);
  StopMachine();
}

void ShutDown() {
  if (!player_started) return;
  SetPlima(OFF);
  LinkPlima(OFF);
  StopMachine();
  // Taken only now, because StopMachine must run without the gate.
  InterruptsOff gate;
  platform::SpeakerOff();
}

Snapshot Status() {
  InterruptsOff gate;
  Snapshot s;
  s.playing = Playing;
  s.linked = OldTickVector != nullptr;
  s.speed = Speed;
  s.position = Position;
  s.begin = BeginPos;
  s.end = EndPos;
  s.count = PhaseCount;
  return s;
}

void Play(bool on) { SetPlima(on); }
void SetSpeed(uint8_t speed) { SetPlimaSpeed(speed); }
void Reset() { ResetPlima(); }
void Restart() { RestartPlima(); }

}  // namespace plw
