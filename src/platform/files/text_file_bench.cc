// Reading speed of the text file: short source lines, and one line far longer
// than a buffer load, whose rest is skipped.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/files/dos_search.h"
#include "platform/files/text_file.h"

namespace {

// mkstemp overwrites the six X's in path itself, so the returned name is the created file's; the
// caller unlinks it.
std::string ScratchFile(const std::string& bytes) {
  std::string path = "/tmp/dz_files_bench.XXXXXX";
  int fd = mkstemp(path.data());
  if (fd >= 0) close(fd);
  // The temporary stream flushes and closes at the end of this statement, before the path is
  // handed back.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

void ReadWholeFile(benchmark::State& state, const std::string& bytes) {
  std::string path = ScratchFile(bytes);
  platform::TextFile file;
  std::string line;
  for (auto _ : state) {
    if (file.Open(path) != 0) state.SkipWithError("open failed");
    while (!file.Eof()) file.ReadLine(&line);
    benchmark::DoNotOptimize(line);
  }
  // Each iteration opens the file anew and reads to its end, so the total is passes times file
  // size.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  unlink(path.c_str());
}

void BM_TextFileShortLines(benchmark::State& state) {
  // Whole 31-byte lines are added until 8388608 bytes are reached: 270601 lines, 8388631 bytes.
  std::string bytes;
  while (bytes.size() < (8u << 20)) bytes += "  4C+,8  4D,8   ; a note line\r\n";
  ReadWholeFile(state, bytes);
}
BENCHMARK(BM_TextFileShortLines)->Unit(benchmark::kMillisecond);

void BM_TextFileOneHugeLine(benchmark::State& state) {
  ReadWholeFile(state, std::string(64u << 20, 'x') + "\r\n");
}
BENCHMARK(BM_TextFileOneHugeLine)->Unit(benchmark::kMillisecond);

void BM_FindFirstCaseInsensitive(benchmark::State& state) {
  std::string path = ScratchFile("");
  std::string dos = path;
  // /tmp becomes /TMP, a spelling that differs from the one on disk; the unsigned char cast keeps
  // toupper's argument in range.
  for (char& c : dos) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  platform::SearchRec rec;
  for (auto _ : state) benchmark::DoNotOptimize(platform::FindFirst(dos, 0x23, &rec));
  unlink(path.c_str());
}
BENCHMARK(BM_FindFirstCaseInsensitive);

}  // namespace
