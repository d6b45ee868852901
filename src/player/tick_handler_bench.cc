// The cost of one tick of the player, as the tick thread pays it: FireTick
// takes the gate, runs TickHandler (which chains to the default vector) and
// releases the gate. Targets: under 1 us for a counting tick, under 5 us for
// a tick that steps 10 phases.
#include <benchmark/benchmark.h>

#include "platform/pc/speaker.h"
#include "platform/pc/text_console.h"
#include "platform/pc/tick.h"
#include "player/controls.h"
#include "tune/phase.h"
#include "testing/machine/machine_reset.h"
#include "toolkit/toolkit.h"

namespace {

void StartBenchTune(std::initializer_list<PlimaPhase> phases, uint8_t speed) {
  testing_support::ResetMachine();
  testing_support::StartTune(phases.begin(), phases.size(), speed, /*play=*/true);
}

void StopPlayer() {
  SetPlima(OFF);
  LinkPlima(OFF);
}

// A tick inside a long note: TicksLeft counts down, the watch steps.
void BM_CountingTick(benchmark::State& state) {
  StartBenchTune({{4, 1, 65535}}, HYPERSLOW);
  platform::FireTick();
  for (auto _ : state) {
    if (TicksLeft < 2) TicksLeft = 60000;  // never reach the next phase
    platform::FireTick();
  }
  StopPlayer();
}
BENCHMARK(BM_CountingTick);

// Every tick begins a new phase and steps 10: nine control phases, then a
// one-tick note, which also switches the speaker off and on.
void BM_TenPhaseTick(benchmark::State& state) {
  StartBenchTune({ControlPhase(kMov, 1, 5),
                  ControlPhase(kInc, 1, 0),
                  ControlPhase(kDec, 2, 0),
                  ControlPhase(kSpeed, 0, HYPERFAST),
                  ControlPhase(kRepeat, 0, 0),
                  ControlPhase(kEndRep, 0, 0),
                  ControlPhase(kInc, 3, 0),
                  ControlPhase(kJz, 1, 9),
                  ControlPhase(kJnz, 1, 10),
                  {4, 1, 1}},
                 HYPERFAST);
  for (auto _ : state) platform::FireTick();
  if (Position != 10) state.SkipWithError("the tick did not end on the note");
  StopPlayer();
}
BENCHMARK(BM_TenPhaseTick);

// The worst tick: a JMP onto itself runs into the step limit of 65536
// control phases. Not a target, but the bound of a tick's time.
void BM_ControlCycleTick(benchmark::State& state) {
  StartBenchTune({{0, kJmp, 1}}, HYPERFAST);
  for (auto _ : state) platform::FireTick();
  StopPlayer();
}
BENCHMARK(BM_ControlCycleTick)->Unit(benchmark::kMicrosecond);

// A control loop whose state does not come round within a tick: X1 counts
// to zero inside a loop that counts X2 (514 steps a round, round again only
// after 131584), and an empty repeat block of 65535 rounds. Each tick runs
// into the step limit.
void BM_LongControlLoopTick(benchmark::State& state) {
  StartBenchTune(
      {ControlPhase(kInc, 1, 0), ControlPhase(kJnz, 1, 1), ControlPhase(kInc, 2, 0),
       ControlPhase(kRepeat, 0, 65535), ControlPhase(kEndRep, 0, 0), ControlPhase(kJmp, 0, 1)},
      HYPERFAST);
  for (auto _ : state) platform::FireTick();
  StopPlayer();
}
BENCHMARK(BM_LongControlLoopTick)->Unit(benchmark::kMicrosecond);

}  // namespace
