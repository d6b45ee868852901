// The synthesiser's speed, driven as the tick clock drives it: one change a
// tick on the tick's sample, then the samples up to the next tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/pc/tick.h"
#include "platform/sound/synth.h"
#include "platform/sound/tick_clock.h"

namespace platform {
namespace {

constexpr int kRateHz = 48000;
constexpr int64_t kTicks = 180 * kPitHz / kPitClocksPerTick;  // 180 s of ticks

void RenderTicks(benchmark::State& state, const std::vector<uint32_t>& divisor_per_tick) {
  std::vector<int16_t> buffer(4096);
  int64_t frames = 0;
  for (auto _ : state) {
    SquareSynth synth(kRateHz);
    for (int64_t tick = 0; tick < kTicks; ++tick) {
      synth.ChangeAtSample(synth.position(), divisor_per_tick[tick % divisor_per_tick.size()]);
      const int64_t end = TickClock::TickSample(static_cast<uint64_t>(tick) + 1, kRateHz);
      while (synth.position() < end) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(end - synth.position(), 4096));
        synth.Render(buffer.data(), n);
      }
    }
    benchmark::DoNotOptimize(buffer.data());
    frames += synth.position();
  }
  state.SetItemsProcessed(frames);
}

// A tune over the six octaves (65 Hz to 3951 Hz) with rests.
void BM_Render180sTune(benchmark::State& state) {
  RenderTicks(state, {18242, 18242, 9121, 4561, 4561, 0,   2280, 2711, 1140, 1140,
                      0,     0,     570,  604,  302,  302, 452,  0,    1015, 1355});
}
BENCHMARK(BM_Render180sTune)->Unit(benchmark::kMillisecond);

// The worst case of the tunes: the top note held throughout, an edge every
// six samples.
void BM_Render180sTopNote(benchmark::State& state) { RenderTicks(state, {302}); }
BENCHMARK(BM_Render180sTopNote)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
