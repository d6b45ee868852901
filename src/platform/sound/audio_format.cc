// The audio formats by name and what each can hold: the same in every build
// of the audio files (audio_file.h).
#include <string_view>

#include "platform/files/host_path.h"
#include "platform/pc/cp437.h"
#include "platform/sound/audio_file.h"

namespace platform {
namespace {

struct FormatExtension {
  const char* ext;
  AudioFormat format;
};
constexpr FormatExtension kExtensions[] = {
    {"wav", AudioFormat::kWav},
    {"flac", AudioFormat::kFlac},
    {"ogg", AudioFormat::kOgg},
};

// A plain WAV file counts its bytes in 32 bits: the RIFF chunk's size (the
// data, the 8-byte chunk heads and the 4-byte "WAVE") must stay below 2^32.
// libsndfile's 16-bit mono header is 44 bytes: 36 of them are counted.
constexpr int64_t kRiffCountedHeaderBytes = 36;
constexpr int64_t kRiffMaxCount = 0xFFFFFFFFll;

}  // namespace

bool AudioFormatForExtension(std::string_view ext, AudioFormat* format) {
  for (const FormatExtension& f : kExtensions) {
    if (EqualFoldAscii(ext, f.ext)) {
      if (format) *format = f.format;
      return true;
    }
  }
  return false;
}

bool AudioFormatForName(std::string_view path, AudioFormat* format) {
  return AudioFormatForExtension(HostExtension(path), format);
}

bool WavNeedsRf64(int64_t max_frames) {
  return max_frames > (kRiffMaxCount - kRiffCountedHeaderBytes) / kWavFrameBytes;
}

bool AudioRateAllowed(AudioFormat format, int64_t rate_hz, std::string* why) {
  if (format == AudioFormat::kFlac && rate_hz > kFlacPlainRateMaxHz && rate_hz % 10 != 0) {
    if (why) *why = "FLAC takes a rate above 65535 Hz only in steps of 10 Hz";
    return false;
  }
  return true;
}

}  // namespace platform
