// libFuzzer target: the fuzzer's bytes as ABC notation (FUZZ.ABC), compiled
// as fuzz/reader_fuzz.h tells; the last byte also picks a tune and a voice.
#include <cstddef>
#include <cstdint>

#include "reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t last = reader_fuzz::LastByte(data, size);
  ImportSettings settings = reader_fuzz::SettingsFor(last);
  if ((last & 0x40) != 0) settings.abc_tune = 1 + (last & 3);
  if ((last & 0x80) != 0) settings.abc_voice = (last & 0x10) != 0 ? "2" : "Bass";
  reader_fuzz::CompileAs("FUZZ.ABC", data, size, settings);
  return 0;
}
