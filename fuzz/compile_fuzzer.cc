// libFuzzer target: CompileSource on a source file holding the fuzzer's bytes.
// The compile reads the file twice and writes its .PLW beside it, as a run of
// the program does, so the whole road of a source is under the sanitizers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compiler/compile.h"
#include "machine/start.h"
#include "machine/tune_load.h"
#include "platform/pc/text_console.h"
#include "player/controls.h"
#include "player/phase_table.h"

namespace {

std::string work_dir;

// A folder of its own under the working folder (fuzz/run.sh runs the target
// in a work folder that it removes afterwards).
void Setup() {
  char tmpl[] = "dezazur-fuzz-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (dir == nullptr) std::abort();
  work_dir = dir;
  if (chdir(dir) != 0) std::abort();
  platform::ResetTextConsole();
  StartModules();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (work_dir.empty()) Setup();
  FILE* f = std::fopen("FUZZ.MUS", "wb");
  if (f == nullptr) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  PhaseCount = 0;  // each input is a run of its own
  CompileSource("FUZZ.MUS");
  return 0;
}
