// libFuzzer target: the fuzzer's bytes as an RTTTL ringtone (FUZZ.RTTTL) compiled as
// every mode compiles it: read, made into a .MUS text (the voice, the pitch,
// the ticks, the fold), then the compile's two passes over that text. The
// last byte, when there is one, also chooses the options: the voice, a
// transposition, a cut.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "compiler/compile.h"
#include "formats/source_import.h"
#include "machine/start.h"
#include "platform/pc/text_console.h"
#include "player/phase.h"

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
  InstallTuneImport();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (work_dir.empty()) Setup();
  ImportSettings settings;
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  {
    settings.lowest = (last & 1) != 0;
    settings.transpose_given = (last & 2) != 0;
    settings.transpose = (last >> 2 & 7) * 12 - 48;
    if ((last & 0x20) != 0) settings.seconds = 1 + (last >> 6) * 20;
  }
  SetImportSettings(settings);
  FILE* f = std::fopen("FUZZ.RTTTL", "wb");
  if (f == nullptr) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  PhaseCount = 0;  // each input is a run of its own
  CompileMusic("FUZZ.RTTTL", {.save = false, .path = ""});
  return 0;
}
