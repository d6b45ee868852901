// libFuzzer target: the fuzzer's bytes as an RTTTL ringtone (FUZZ.RTTTL),
// compiled as fuzz/reader_fuzz.h tells.
#include <cstddef>
#include <cstdint>

#include "reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reader_fuzz::CompileAs("FUZZ.RTTTL", data, size,
                         reader_fuzz::SettingsFor(reader_fuzz::LastByte(data, size)));
  return 0;
}
