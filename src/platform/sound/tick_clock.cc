/*
 * Renders a buffer in pieces cut at the ticks: synthesise up to a tick's sample, fire it under the
 * gate, repeat, then render the rest. A change made during a tick goes straight to synth_; one
 * from outside waits in a single slot until HandOver places it. While paused, neither path is
 * taken.
 */
#include "platform/sound/tick_clock.h"

#include <algorithm>

#include "platform/pc/gate.h"
#include "platform/pc/tick.h"

namespace platform {

TickClock::TickClock(int sample_rate_hz, FireFn fire) : synth_(sample_rate_hz), fire_(fire) {}

int64_t TickClock::TickSample(uint64_t k, int sample_rate_hz) {
  // In 128 bits: k * 65536 * rate overflows 64 bits after some two years of
  // ticks at 192 kHz.
  const unsigned __int128 num =
      static_cast<unsigned __int128>(k) * kPitClocksPerTick * static_cast<unsigned>(sample_rate_hz);
  return static_cast<int64_t>(num / static_cast<unsigned>(kPitHz));
}

int64_t TickClock::NextTickSample() const {
  return origin_ + TickSample(ticks_, synth_.sample_rate_hz());
}

void TickClock::Change(int64_t /*pit_time*/, uint32_t divisor) {
  if (firing_) {
    // From the tick being fired: the stream stands at the tick's sample.
    synth_.ChangeAtSample(synth_.position(), divisor);
    return;
  }
  if (paused_) return;
  foreground_waiting_ = true;
  foreground_divisor_ = divisor;
}

void TickClock::HandOver() {
  if (!foreground_waiting_) return;
  foreground_waiting_ = false;
  synth_.ChangeAtSample(synth_.position(), foreground_divisor_);
}

void TickClock::Render(int16_t* out, size_t frames) {
  const int64_t end = synth_.position() + static_cast<int64_t>(frames);
  if (paused_) {
    synth_.Render(out, frames);
    // Keeps the distance to the next tick: due in 1272 samples before this buffer, it is due in
    // 1272 after it.
    origin_ += static_cast<int64_t>(frames);
    return;
  }
  {
    InterruptsOff gate;
    HandOver();
  }
  // A tick exactly on end waits for the next buffer: at 48 kHz a first buffer of 2636 frames fires
  // tick 0 only.
  for (int64_t at = NextTickSample(); at < end; at = NextTickSample()) {
    const int64_t from = synth_.position();
    if (at > from) {
      synth_.Render(out, static_cast<size_t>(at - from));
      out += at - from;
    }
    InterruptsOff gate;
    // The gate was open during the synthesis, so a change may have come in; taken first, it yields
    // to the tick's own.
    HandOver();
    firing_ = true;
    fire_();
    firing_ = false;
    ++ticks_;
  }
  const int64_t rest = end - synth_.position();
  if (rest > 0) synth_.Render(out, static_cast<size_t>(rest));
}

void TickClock::Pause() {
  InterruptsOff gate;
  foreground_waiting_ = false;
  paused_ = true;
  synth_.ChangeNow(0);
}

void TickClock::Resume(uint32_t divisor) {
  InterruptsOff gate;
  foreground_waiting_ = false;
  paused_ = false;
  synth_.ChangeNow(divisor);
}

}  // namespace platform
