// Reading a small binary file whole under a large limit (a .PLW under the
// 8 MiB phase table's): the time and the memory follow the file, not the
// limit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/files/binary_file.h"

namespace {

constexpr size_t kLimitBytes = size_t{8} << 20;

void BM_ReadByteFile(benchmark::State& state) {
  const std::string bytes(static_cast<size_t>(state.range(0)), 'x');
  std::string path = "/tmp/dz_binary_bench.XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd >= 0) close(fd);
  std::ofstream(path, std::ios::binary) << bytes;
  std::string error;
  bool whole = false;
  for (auto _ : state) {
    std::string fresh;  // a new buffer each time, as each caller has
    if (!platform::ReadByteFile(path, kLimitBytes, &fresh, &whole, &error) || !whole) {
      state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(fresh.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  unlink(path.c_str());
}
BENCHMARK(BM_ReadByteFile)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
