#include "platform/sound/wav_head.h"

#include <array>
#include <cstring>


namespace platform {
namespace {

void PutLe(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::string WavHead(int sample_rate_hz, int64_t frames, int64_t loop_start, int64_t loop_length) {
  constexpr uint32_t kSmplBytes = 68;  // the chunk's head and 60 bytes
  const uint32_t data =
      frames < 0 ? kStreamedWavSize : static_cast<uint32_t>(frames * kWavFrameBytes);
  const uint32_t riff =
      frames < 0 ? kStreamedWavSize : 36 + (loop_length > 0 ? kSmplBytes : 0) + data;
  std::array<uint8_t, 44> h{};
  std::memcpy(&h[0], "RIFF", 4);
  PutLe(&h[4], riff, 4);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  PutLe(&h[16], 16, 4);  // the fmt chunk's size
  PutLe(&h[20], 1, 2);   // PCM
  PutLe(&h[22], 1, 2);   // mono
  PutLe(&h[24], static_cast<uint32_t>(sample_rate_hz), 4);
  PutLe(&h[28], static_cast<uint32_t>(sample_rate_hz * kWavFrameBytes), 4);
  PutLe(&h[32], kWavFrameBytes, 2);  // block align
  PutLe(&h[34], 16, 2);              // bits a sample
  std::memcpy(&h[36], "data", 4);
  PutLe(&h[40], data, 4);
  std::string head(reinterpret_cast<const char*>(h.data()), 36);
  if (loop_length > 0) {
    std::array<uint8_t, kSmplBytes> smpl{};
    std::memcpy(&smpl[0], "smpl", 4);
    PutLe(&smpl[4], kSmplBytes - 8, 4);
    PutLe(&smpl[16], static_cast<uint32_t>(1000000000.0 / sample_rate_hz), 4);  // ns a sample
    PutLe(&smpl[20], 60, 4);                                                    // unity note
    PutLe(&smpl[36], 1, 4);                                                     // one loop
    PutLe(&smpl[52], static_cast<uint32_t>(loop_start), 4);
    PutLe(&smpl[56], static_cast<uint32_t>(loop_start + loop_length - 1), 4);
    head.append(reinterpret_cast<const char*>(smpl.data()), smpl.size());
  }
  head.append(reinterpret_cast<const char*>(&h[36]), 8);
  return head;
}

}  // namespace platform
