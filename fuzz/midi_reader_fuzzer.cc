// libFuzzer target: the fuzzer's bytes as a MIDI file (FUZZ.MID), compiled as
// fuzz/reader_fuzz.h tells; the last byte also chooses the channel.
#include <cstddef>
#include <cstdint>

#include "reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t last = reader_fuzz::LastByte(data, size);
  ImportSettings settings = reader_fuzz::SettingsFor(last);
  settings.midi.channel = (last & 0x40) != 0 ? 1 + last % 16 : 0;
  reader_fuzz::CompileAs("FUZZ.MID", data, size, settings);
  return 0;
}
