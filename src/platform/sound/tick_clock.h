// The sound device's sample clock as the tune's clock.
//
// While a sound device plays, the tick comes from the stream it plays: tick k
// (counted from the device's start) falls at sample
// floor(k * 65536 * rate / 1193182), exactly where a file render puts it, and
// the speaker's changes made by that tick land on that sample. The device's
// audio callback hands each buffer to Render, which fires every tick whose
// sample falls inside the buffer and synthesises the buffer with the ticks'
// changes at their samples. So the stream is the render of the tune sample
// for sample, however the device's clock runs against the wall clock and
// however late a callback comes: a stall delays the stream, it never changes
// it.
//
// A change made outside a tick (the foreground: a key stops the tune) lands
// on the next sample to render, so it is heard within one buffer; it is
// handed over in order with the ticks' changes.
//
// Threads. Render, Pause and Resume belong to whoever drives the device (its
// callback, or a caller holding the device locked). Change is the speaker's
// (speaker.h) and is called with the interrupt gate held, from any thread;
// Render takes the gate around each tick and each hand-over of the
// foreground's change, never across a synthesis.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc/speaker.h"
#include "platform/sound/synth.h"

namespace platform {

class TickClock : public ToneOutput {
 public:
  using FireFn = void (*)();

  /// fire runs one tick (FireTick, which takes the gate itself).
  TickClock(int sample_rate_hz, FireFn fire);

  /// The sample of tick k counted from the clock's start:
  /// floor(k * 65536 * rate / 1193182).
  static int64_t TickSample(uint64_t k, int sample_rate_hz);

  /// The speaker changes. Caller holds the gate.
  void Change(int64_t pit_time, uint32_t divisor) override;

  /// The next frames of the stream (mono), with the ticks that fall in them.
  void Render(int16_t* out, size_t frames);

  /// Silence from the next sample on, over every change still to come; from
  /// here on no tick fires and the foreground's changes are dropped, while
  /// the stream runs on in silence (the process stops, the device closes).
  void Pause();
  /// Sounds divisor (0: silence) from the next sample on and fires the ticks
  /// again; the next tick comes as far after this as it was due after the
  /// pause.
  void Resume(uint32_t divisor);

  /// The samples rendered so far.
  int64_t position() const { return synth_.position(); }
  /// The ticks this clock has fired.
  uint64_t ticks() const { return ticks_; }
  /// The sample the next tick falls on.
  int64_t NextTickSample() const;

 private:
  // Takes the foreground's change, if one waits, at the next sample. Caller
  // holds the gate.
  void HandOver();

  SquareSynth synth_;
  FireFn fire_;
  uint64_t ticks_ = 0;
  // Tick k falls at origin_ + TickSample(k): the samples played while paused
  // move the ticks on.
  int64_t origin_ = 0;
  bool paused_ = false;
  // Guarded by the gate: set while Render fires a tick, so a change comes
  // from the tick; the foreground's last change, waiting for the callback
  // (the changes it makes between two hand-overs all land on one sample, so
  // only the last one counts).
  bool firing_ = false;
  bool foreground_waiting_ = false;
  uint32_t foreground_divisor_ = 0;
};

}  // namespace platform
