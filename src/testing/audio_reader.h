// An audio file's contents read back through libsndfile, for the tests of
// the render and the sound device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/audio_file.h"

namespace platform {

/// An audio file's contents, read back.
struct AudioData {
  AudioFormat format = AudioFormat::kWav;
  bool pcm16 = false;  // 16-bit PCM samples (WAV, FLAC)
  int sample_rate_hz = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved
};

/// Reads a whole WAV, FLAC or Ogg Vorbis file (tests and tools). False,
/// with *error set, when it cannot be read or has another format.
bool ReadAudioFile(const std::string& path, AudioData* data, std::string* error);

}  // namespace platform
