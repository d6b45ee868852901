// The head of a 16-bit mono PCM WAV file as libsndfile writes it: the RIFF
// chunk, the 16-byte fmt chunk, with a loop a "smpl" chunk of one forward
// loop, and the data chunk's head; 44 bytes without a loop, 112 with one.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

/// The bytes of one 16-bit mono frame.
constexpr int64_t kWavFrameBytes = 2;

/// The RIFF and data sizes of a WAV streamed to a pipe: its length is not
/// known when its head goes out.
constexpr uint32_t kStreamedWavSize = 0xFFFFFFFF;

/// The head of a file of frames frames; frames < 0 for a stream of unknown
/// length, whose RIFF and data sizes are then 0xFFFFFFFF. With loop_length
/// above 0 the "smpl" chunk holds the loop, its end the loop's last frame.
std::string WavHead(int sample_rate_hz, int64_t frames, int64_t loop_start, int64_t loop_length);

}  // namespace platform
