#include "plw/library_machine.h"

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/pc/gate.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "platform/sound/sound_device.h"
#include "player/controls.h"
#include "player/phase_table.h"
#include "player/player_state.h"
#include "player/tick_handler.h"
#include "tune/phase_file.h"

namespace plw {
namespace {

using platform::InterruptsOff;

bool player_started = false;
// The sound device and the tick run: from a link to the next unlink.
bool machine_running = false;
bool device_plays = false;
std::string device_why_not;

// Under the gate: the ticks played since the load, reset or restart, and
// the tune's length found at the load.
uint32_t played_ticks = 0;
bool tune_has_end = false;
uint32_t tune_length = 0;

std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void StopUnderGate() {
  SetPlima(OFF);
  stop_requested.store(false);
}

// The vector the player chains to at the end of every tick while linked:
// a stop asked for since the last tick, and the count of ticks played (the
// tick that reaches the end phase, which stops playing, is none).
void LibraryTick() {
  if (stop_requested.load()) StopUnderGate();
  if (Playing) ++played_ticks;
}

void NoTick() {}

void StopMachine() {
  if (!machine_running) return;
  platform::StopRealTimeTick();  // never with the gate held
  platform::CloseSoundDevice();  // silences what the device still holds
  machine_running = false;
}

// The phase steps the length is looked for in: a tune that has not ended
// after them counts as one without an end.
constexpr uint32_t kMaxLengthSteps = 1u << 22;

// Plays the tune silently from the reset state through the player's own
// tick handler, counting its ticks to the one that reaches the end phase;
// a tick that only counts its phase down is skipped over. A state of the
// phase steps that comes round again (Brent's method) means no end. Then
// everything the play touched is put back. Gate held, player reset.
void FindLength() {
  // The state a phase step starts from (TicksLeft is 0 then): when it comes
  // round again the tune plays for ever.
  const StepState before = CurrentStepState();
  const uint16_t ticks_left = TicksLeft;
  const bool playing = Playing;
  const platform::TickVector old_vector = OldTickVector;
  platform::ToneOutput* const output = platform::GetToneOutput();
  platform::SetToneOutput(nullptr);
  OldTickVector = NoTick;
  Playing = ON;

  uint64_t ticks = 0;
  tune_has_end = false;
  StepState saved = before;
  uint32_t power = 1, lap = 0;
  for (uint32_t steps = 0; steps < kMaxLengthSteps; ++steps) {
    TickHandler();
    if (!Playing) {
      tune_has_end = ticks <= UINT32_MAX;
      break;
    }
    ticks += 1 + TicksLeft;
    TicksLeft = 0;
    if (StepStateIs(saved)) break;
    if (++lap == power) {
      saved = CurrentStepState();
      power *= 2;
      lap = 0;
    }
  }
  tune_length = tune_has_end ? static_cast<uint32_t>(ticks) : 0;

  platform::SpeakerOff();
  RestoreStepState(before);
  TicksLeft = ticks_left;
  Playing = playing;
  OldTickVector = old_vector;
  platform::SetToneOutput(output);
}

}  // namespace

void StartPlayerOnce() {
  if (player_started) return;
  player_started = true;
  InitPlayer();
  InterruptsOff gate;
  FindLength();
}

size_t LargestMusicFile() { return kMaxMusicFileBytes; }

ImageProblem LoadMusicImage(std::string_view bytes, bool whole) {
  const size_t header = kMusicFileHeader.size();
  if (bytes.size() < header && kMusicFileHeader.substr(0, bytes.size()) == bytes) {
    return ImageProblem::kCutShort;
  }
  switch (CheckMusicFile(bytes, bytes.size())) {
    case MusicFileProblem::kNone:
      break;
    case MusicFileProblem::kBadHeader:
      return ImageProblem::kNotPlw;
    case MusicFileProblem::kBadSize:
      return whole ? ImageProblem::kCutShort : ImageProblem::kTooLong;
    case MusicFileProblem::kTooManyPhases:
      return ImageProblem::kTooLong;
  }
  if (!whole) return ImageProblem::kTooLong;
  const size_t count = (bytes.size() - header) / kPhaseRecordBytes - 1;
  LoadPhases(static_cast<uint16_t>(count), reinterpret_cast<const uint8_t*>(bytes.data() + header),
             false);
  return ImageProblem::kNone;
}

void LoadPhases(uint16_t count, const uint8_t* records, bool with_end) {
  const int last = with_end && count < kMaxPhases ? count + 1 : count;
  InterruptsOff gate;
  std::memset(PhaseTable, 0, sizeof(PlimaPhase) * kPhaseTableSize);
  for (int i = 1; i <= last; ++i) {
    PhaseTable[i] = DecodePhase(records + kPhaseRecordBytes * i);
  }
  PhaseCount = count;
  std::memset(Registers, 0, sizeof Registers);
  ResetPlima();
  FindLength();
  played_ticks = 0;
}

bool Link(std::string* why_not) {
  if (!machine_running) {
    device_why_not.clear();
    {
      // The chain's end: set before the player links, so that the player
      // keeps it as the vector it calls after every tick.
      InterruptsOff gate;
      if (OldTickVector == nullptr) platform::SetTickVector(LibraryTick);
    }
    // The threads started here inherit the mask: the program's signal
    // handlers run on the program's threads alone.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    device_plays = platform::StartSoundAndClock(&device_why_not);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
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
  InterruptsOff gate;
  platform::SpeakerOff();
}

void FreeAll() {
  // The exit hook, which runs first (at exit and at the unload alike), has
  // stopped the machine; while it runs, nothing is freed.
  if (machine_running) return;
  delete[] PhaseTable;
  PhaseTable = nullptr;
  PhaseCount = 0;
  player_started = false;
}

void ForkPrepare() {
  // A sound driver that writes through stdio (SDL's disk driver) would have
  // its buffer written twice, by the child's exit too: its thread is held
  // between two writes (before the gate, which its callback may need to get
  // there), then stdio is emptied.
  platform::HoldSoundDeviceForFork();
  platform::DisableInterrupts();
  if (machine_running) std::fflush(nullptr);
}

void ForkParent() {
  platform::EnableInterrupts();
  platform::ReleaseSoundDeviceAfterFork();
}

bool ForkChild() {
  platform::GateAfterFork();
  platform::ReleaseSoundDeviceAfterFork();
  const bool inherited = machine_running;
  if (inherited) {
    // The tick thread and the sound device's are the parent's and do not
    // run here; the device is closed only by the parent. Their state stays
    // as it is (a later Unlink finds the machine stopped).
    machine_running = false;
    platform::SetToneOutput(nullptr);
    Playing = OFF;
    OldTickVector = nullptr;
  }
  return inherited;
}

Snapshot Status() {
  InterruptsOff gate;
  Snapshot s;
  s.playing = Playing;
  s.linked = OldTickVector != nullptr;
  s.ended = !Playing && AtEndPhase();
  s.has_end = tune_has_end;
  s.speed = Speed;
  s.position = Position;
  s.begin = BeginPos;
  s.end = EndPos;
  s.count = PhaseCount;
  s.length = tune_length;
  s.played = played_ticks;
  return s;
}

void RequestStop() { stop_requested.store(true); }

void ApplyStopRequest() {
  if (!stop_requested.load()) return;
  InterruptsOff gate;
  StopUnderGate();
}

void Play(bool on) {
  InterruptsOff gate;
  if (!on) stop_requested.store(false);
  SetPlima(on);
}
void SetSpeed(uint8_t speed) { SetPlimaSpeed(speed); }
void SetRange(uint16_t begin, uint16_t end) {
  InterruptsOff gate;
  BeginPos = begin;
  EndPos = end;
}
void Reset() {
  InterruptsOff gate;
  stop_requested.store(false);
  ResetPlima();
  played_ticks = 0;
}
void Restart() {
  InterruptsOff gate;
  RestartPlima();
  played_ticks = 0;
}

}  // namespace plw
