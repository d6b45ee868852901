// The speaker's state, behind the interrupt gate: the divisor that timer
// channel 2 is set to (0 while the speaker is off), the frequency it was
// asked for, and the output that hears the changes. Only real changes go to
// the output: the stopped player switches the speaker off on every tick.
#include "platform/pc/speaker.h"

#include "platform/pc/gate.h"
#include "platform/pc/tick.h"

namespace platform {
namespace {

struct Speaker {
  uint32_t divisor = 0;
  uint16_t hz = 0;
  ToneOutput* output = nullptr;
};
Speaker speaker;  // guarded by the gate

void SetDivisor(uint32_t divisor, uint16_t hz) {
  InterruptsOff gate;
  speaker.hz = hz;
  if (divisor == speaker.divisor) return;
  speaker.divisor = divisor;
  if (speaker.output) speaker.output->Change(PitNow(), divisor);
}

}  // namespace

void SpeakerOn(uint16_t hz) {
  if (hz == 0) {
    SpeakerOff();
    return;
  }
  SetDivisor(DivisorForHz(hz), hz);
}

void SpeakerOff() { SetDivisor(0, 0); }

uint16_t SpeakerHz() {
  InterruptsOff gate;
  return speaker.hz;
}

void SetToneOutput(ToneOutput* output) {
  InterruptsOff gate;
  speaker.output = output;
  if (output && speaker.divisor != 0) output->Change(PitNow(), speaker.divisor);
}

ToneOutput* GetToneOutput() {
  InterruptsOff gate;
  return speaker.output;
}

}  // namespace platform
