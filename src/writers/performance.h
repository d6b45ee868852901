// The played-out performance of a tune, the speaker's tone line tick by tick,
// and what the text formats of it share: the writers of RTTTL, BASIC PLAY,
// beep and GRUB each turn it into the notes and rests of their format.
//
// A performance is the tune as the player plays it (repeats, jumps and
// registers carried out, speeds applied), cut where the render cuts it: a
// run of tones and rests from tick 0, each a whole number of timer ticks of
// 65536 / 1193182 s. A note repeated without a rest is two tones (the
// speaker is switched off and on in one tick).
//
// Each format has its own grid of lengths (note values at a tempo, whole
// milliseconds), which no tick fits exactly. The writers place every tone's
// end on the grid point nearest to its true time, counting from where the
// written tune stands, so the rounding is carried from note to note and the
// error never grows over the tune; a tone longer than the format's longest
// length is split into notes of the same pitch. The error reported is the
// largest distance between a tone's written and true start or end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/tick.h"

/// One timer tick in milliseconds: 65536000 / 1193182.
constexpr double kTickMs = static_cast<double>(platform::kPitClocksPerTick) * 1000.0 /
                           static_cast<double>(platform::kPitHz);

/// A tone (hz above 0, the player's frequency) or a rest (hz 0) from tick
/// `start` (the first tick of the render is 0) for `ticks` ticks.
struct PerformedTone {
  int64_t start;
  int64_t ticks;
  uint16_t hz;
};

struct Performance {
  std::string name;                  // the tune's name (the source's base name)
  std::vector<PerformedTone> tones;  // back to back from tick 0
};

/// The most tones (and rests) a performance for the text formats holds: a
/// ringtone, a BASIC program or a beep script of more is of no use, and the
/// performance is kept whole (the writers choose their tempo and default
/// length from all of it), so this bounds its memory and the text's. A
/// render of at most 600 s (10923 ticks, two changes a tick at most) stays
/// far below it.
constexpr size_t kMostPerformedTones = 100'000;

/// Builds a performance from the speaker's changes, in order.
class PerformanceRecorder {
 public:
  /// The tones and rests recorded so far.
  size_t size() const { return tones_.size(); }
  /// The speaker changes at the tick: divisor 0 is silence.
  void Change(int64_t tick, uint32_t divisor);
  /// Ends the performance at end_tick (the sounding tone stops there).
  Performance Finish(std::string name, int64_t end_tick);

 private:
  void Close(int64_t tick);
  std::vector<PerformedTone> tones_;
  int64_t open_start_ = 0;
  uint16_t open_hz_ = 0;
  bool open_ = false;
  int64_t written_to_ = 0;  // the tick the tones so far reach
};

/// The player's frequency of a divisor (the one of the note table it was
/// made from), else 1193182 / divisor rounded.
uint16_t HzOfDivisor(uint32_t divisor);

/// The MIDI note (A 440 Hz = 69) nearest in equal temperament to the tone.
int MidiNoteOfHz(uint16_t hz);

/// A format's text of the performance, with how it came out.
struct WrittenTune {
  std::string text;
  double max_error_ms = 0;  // the largest error of a tone's start or end
  std::string timing;       // the tempo chosen, as the format says it ("bpm 140")
  // A format of fixed pitches: the largest distance in cents of a written
  // pitch from its tone's (below 0: every pitch is the tone's own).
  double max_pitch_error_cents = -1;
  std::string error;  // not empty: the format cannot hold the performance, and why
};

/// The tune's name as a format may show it: every byte outside printable
/// ASCII, and each of `also`, as "_".
std::string PlainName(const std::string& name, const std::string& also);
