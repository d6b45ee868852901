// The PC speaker: timer channel 2 divides 1193182 Hz by an integer divisor and
// drives the speaker with the resulting square wave, 1193182 / divisor Hz.
//
// SpeakerOn and SpeakerOff are called from the tick (gate held) and from the
// foreground. Each change goes to the tone output with its PIT time (tick.h),
// so an output can place it sample-accurately.
#pragma once

#include <cstdint>

#include "platform/pc/tick.h"

namespace platform {

/// Starts a continuous tone of about hz Hz: the divisor is 1193182 / hz.
/// hz 0 is taken as off.
void SpeakerOn(uint16_t hz);
void SpeakerOff();
/// The frequency last given to SpeakerOn while the tone sounds, else 0.
uint16_t SpeakerHz();

/// The divisor the timer chip takes for a frequency (1193182 / hz, at least 1).
constexpr uint32_t DivisorForHz(uint16_t hz) {
  uint32_t d = hz == 0 ? 0 : static_cast<uint32_t>(kPitHz / hz);
  return d == 0 ? 1 : (d > 65535 ? 65535 : d);
}

/// Where the speaker's changes go: a sound device, a file render, a recorder.
class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  /// The speaker changes at pit_time: divisor 0 is silence.
  virtual void Change(int64_t pit_time, uint32_t divisor) = 0;
};

/// Installs the output (null: changes go nowhere). Not owned. A new output
/// hears the tone that sounds now, if any, stamped with PitNow().
void SetToneOutput(ToneOutput* output);
/// The installed output, or null.
ToneOutput* GetToneOutput();

}  // namespace platform
