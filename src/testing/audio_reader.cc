#include "testing/audio_reader.h"

#include <sndfile.h>

namespace platform {

bool ReadAudioFile(const std::string& path, AudioData* data, std::string* error) {
  SF_INFO info{};
  SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
  if (sf == nullptr) {
    *error = sf_strerror(nullptr);
    return false;
  }
  bool known = true;
  switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:  // an RF64 file that stayed small
    case SF_FORMAT_RF64:
      data->format = AudioFormat::kWav;
      break;
    case SF_FORMAT_FLAC:
      data->format = AudioFormat::kFlac;
      break;
    case SF_FORMAT_OGG:
      data->format = AudioFormat::kOgg;
      break;
    default:
      known = false;
  }
  if (!known || info.channels < 1) {
    sf_close(sf);
    *error = "not a WAV, FLAC or Ogg file";
    return false;
  }
  data->pcm16 = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
  data->sample_rate_hz = info.samplerate;
  data->channels = info.channels;
  data->samples.clear();
  std::vector<int16_t> chunk(4096 * static_cast<size_t>(info.channels));
  for (;;) {
    const sf_count_t n = sf_readf_short(sf, chunk.data(), 4096);
    if (n <= 0) break;
    data->samples.insert(data->samples.end(), chunk.begin(), chunk.begin() + n * info.channels);
  }
  const int err = sf_error(sf);
  sf_close(sf);
  if (err != 0) {
    *error = sf_error_number(err);
    return false;
  }
  return true;
}

}  // namespace platform
