// What the fuzz targets of the readers of tunes from elsewhere share: the
// fuzzer's bytes written as a file of the reader's kind and compiled as every
// mode compiles it: read, made into a .MUS text (the voice, the pitch, the
// ticks, the fold), then the compile's two passes over that text. The last
// byte, when there is one, also chooses the options: the voice, a
// transposition, a cut.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "compiler/compile.h"
#include "importers/source_import.h"
#include "machine/start.h"
#include "machine/tune_load.h"
#include "platform/pc/text_console.h"
#include "player/phase_table.h"
#include "tune/phase.h"

namespace reader_fuzz {

/// The input's last byte, 0 for an empty input: what chooses the options.
inline uint8_t LastByte(const uint8_t* data, size_t size) { return size > 0 ? data[size - 1] : 0; }

/// The options every reader takes, chosen by the last byte.
inline ImportSettings SettingsFor(uint8_t last) {
  ImportSettings settings;
  settings.lowest = (last & 1) != 0;
  settings.transpose_given = (last & 2) != 0;
  settings.transpose = (last >> 2 & 7) * 12 - 48;
  if ((last & 0x20) != 0) settings.seconds = 1 + (last >> 6) * 20;
  return settings;
}

/// The bytes as the file `name`, compiled with the settings. The first call
/// moves into a folder of its own under the working folder (fuzz/run.sh runs
/// the target in a work folder that it removes afterwards).
inline void CompileAs(const char* name, const uint8_t* data, size_t size,
                      const ImportSettings& settings) {
  static const bool ready = [] {
    char tmpl[] = "dezazur-fuzz-XXXXXX";
    if (mkdtemp(tmpl) == nullptr || chdir(tmpl) != 0) std::abort();
    platform::ResetTextConsole();
    StartModules();
    return true;
  }();
  (void)ready;
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  PhaseCount = 0;  // each input is a run of its own
  LoadTuneInto(name, RunTuneTarget(),
               {.compile = {.output = {.save = false, .path = ""}}, .import = settings});
}

}  // namespace reader_fuzz
