#include "platform/pc/pc_seams.h"

#include "platform/pc/gate.h"
#include "platform/pc/pc_state.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"

namespace platform {

void ResetTicks() {
  StopRealTimeTick();
  InterruptsOff gate;
  SetTickVector(nullptr);  // the default vector
  pc_internal::ticks_fired.store(0);
}

void ResetSpeaker() {
  InterruptsOff gate;
  SetToneOutput(nullptr);
  SpeakerOff();  // no output: nobody is told
}

void ResetKeyboard() {
  pc_internal::KeyBuffer& b = pc_internal::Buffer();
  std::lock_guard lock(b.mu);
  b.Clear();
  b.quit = false;
  b.input_ended = false;
  b.woken = false;
}

}  // namespace platform
