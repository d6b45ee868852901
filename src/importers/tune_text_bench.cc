// The voice of a melody whose low notes are held under everything (notes a
// file never turns off, each then sounding to its track's end): each held
// note is counted as left out by one search among the voice's pieces of its
// pitch, so the cost grows with the notes, not with the notes times the
// pieces over a held one. The argument is the melody's notes; the time per
// note should stay nearly flat.
//   cmake -B build-bench -DDEZAZUR_TESTS=ON -DDEZAZUR_BENCH=ON
//   build-bench/importers_bench --benchmark_filter=HeldNotes
#include <benchmark/benchmark.h>

#include "importers/tune_text.h"

namespace {

Melody HeldUnder(int64_t notes) {
  Melody m;
  // A low note held to the end with every 16th note of the tune.
  for (int64_t t = 0; t < notes * 2; t += 2) {
    m.notes.push_back({t, t + 2, 60 + static_cast<int>(t / 2 % 24)});
    if (t % 32 == 0) m.notes.push_back({t, notes * 2, 36 + static_cast<int>(t / 32 % 12)});
  }
  m.end = notes * 2;
  return m;
}

void BM_HeldNotes(benchmark::State& state) {
  const Melody m = HeldUnder(state.range(0));
  for (auto _ : state) {
    // The whole melody, refused as too long for the table: the voice, the
    // count of left-out notes, the speed and the fold all run.
    TuneText t = MakeTuneText(m, {.cut_tick = -1});
    benchmark::DoNotOptimize(t);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HeldNotes)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
