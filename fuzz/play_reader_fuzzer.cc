// libFuzzer target: the fuzzer's bytes as a BASIC program's PLAY music
// (FUZZ.BAS) or a bare PLAY string (FUZZ.PLAY), compiled as fuzz/reader_fuzz.h
// tells; the last byte's top bit chooses which.
#include <cstddef>
#include <cstdint>

#include "reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t last = reader_fuzz::LastByte(data, size);
  const char* name = (last & 0x80) != 0 ? "FUZZ.PLAY" : "FUZZ.BAS";
  reader_fuzz::CompileAs(name, data, size, reader_fuzz::SettingsFor(last));
  return 0;
}
