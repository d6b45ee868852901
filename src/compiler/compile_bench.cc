// Speed of the compile: the 17-line demo, a full 2000-phase tune with labels
// and jumps, and a 50 MB source of comments and skipped lines, which measures
// the line reading and splitting against reading the same file twice as it
// is (what `cat f f` does: 128 KiB reads, nothing else).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/compile.h"
#include "compiler/compile_fixture_test.h"
#include "platform/pc/text_console.h"
#include "testing/scratch_dir.h"
#include "tune/phase.h"

namespace {

namespace fs = std::filesystem;

// 200 blocks of 10 phases: a label, notes, a pause, a counted loop back to
// the label, a jump forward to the next block, a repeat and a speed change.
std::string Tune2000() {
  std::string tune = "; 2000 phases\n";
  for (int b = 0; b < 200; ++b) {
    const std::string label = ":B" + std::to_string(b);
    const std::string next = ":B" + std::to_string(b + 1);
    tune += label + "\n  4C 4\n  4E+ 2\n  P 1\n  MOV X1 3\n  DEC X1\n  JNZ X1 " + label +
            "\n  REPEAT 2\n  ENDREP\n  SPEED fast\n  JMP " + next + "\n";
  }
  return tune + ":B200\n";
}

// Comments, blank lines, tabbed lines and words that are no statement, as a
// long annotated listing has them, up to 50 MB; one note at the end.
void WriteBigSource(const fs::path& path) {
  const std::string block =
      "; ---------------------------------------------------------------\n"
      "; verse 12: the melody climbs, then falls back to the tonic\n"
      "\n"
      "\t\t; left hand rests here\n"
      "TITLE Plima demo tune, second part\n"
      "   comment 4C 4 4E 4 4G 8 written out for reading only\n"
      "NOTE this line is skipped, as any line whose first word is no statement\n";
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  while (chunk.size() < (1u << 20)) chunk += block;
  for (size_t written = 0; written < (50u << 20); written += chunk.size()) out << chunk;
  out << "4C 4\nENDPLW\n";
}

struct Sources {
  ScratchDir dir;
  size_t big_bytes = 0;
  Sources() {
    platform::ResetTextConsole();
    compile_fixture::Clear();
    const fs::path demo = fs::path(__FILE__).parent_path() / "testdata" / "demo.mus";
    fs::copy_file(demo, "DEMO.MUS");
    ScratchDir::Put("TUNE2000.MUS", Tune2000());
    WriteBigSource("BIG.MUS");
    big_bytes = fs::file_size("BIG.MUS");
  }
};

Sources& TheSources() {
  static Sources sources;
  return sources;
}

void Compile(benchmark::State& state, const std::string& name, int phases) {
  TheSources();
  for (auto _ : state) {
    if (!compile_fixture::Compile(name)) state.SkipWithError("the compile failed");
  }
  if (compile_fixture::count != phases) state.SkipWithError("wrong phase count");
}

void BM_CompileDemo(benchmark::State& state) { Compile(state, "DEMO.MUS", 14); }
BENCHMARK(BM_CompileDemo)->Unit(benchmark::kMicrosecond);

void BM_Compile2000Phases(benchmark::State& state) { Compile(state, "TUNE2000.MUS", 2000); }
BENCHMARK(BM_Compile2000Phases)->Unit(benchmark::kMicrosecond);

void BM_Compile50MB(benchmark::State& state) {
  Compile(state, "BIG.MUS", 2);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * TheSources().big_bytes));
}
BENCHMARK(BM_Compile50MB)->Unit(benchmark::kMillisecond);

// The yardstick for the one above: the same file read twice in 128 KiB blocks
// without stdio buffering, as cat reads it, the bytes only summed.
void BM_Read50MBTwice(benchmark::State& state) {
  TheSources();
  std::vector<char> buffer(128u << 10);
  for (auto _ : state) {
    unsigned sum = 0;
    for (int pass = 0; pass < 2; ++pass) {
      std::FILE* f = std::fopen("BIG.MUS", "rb");
      if (f == nullptr) {
        state.SkipWithError("cannot open");
        return;
      }
      std::setvbuf(f, nullptr, _IONBF, 0);
      size_t n;
      while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) sum += buffer[n - 1];
      std::fclose(f);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * TheSources().big_bytes));
}
BENCHMARK(BM_Read50MBTwice)->Unit(benchmark::kMillisecond);

// The target's own yardstick: the cat program reading the file twice, process
// start included, measured in the same run.
void BM_Cat50MBTwice(benchmark::State& state) {
  TheSources();
  for (auto _ : state) {
    if (std::system("cat BIG.MUS BIG.MUS > /dev/null") != 0) {
      state.SkipWithError("cat failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * TheSources().big_bytes));
}
BENCHMARK(BM_Cat50MBTwice)->Unit(benchmark::kMillisecond);

}  // namespace
