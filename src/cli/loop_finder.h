// The loop of a tune that plays for ever: the player is a machine of finite
// state (the position, the ticks left, the speed, the repeat frames, the
// registers, the tone), so a tune that never reaches its end phase comes
// back to a state it was in, and from there plays the same ticks again for
// ever. Found exactly, tick by tick, as the tick handler finds a cycle of
// control phases (Brent's method: no table of states, two plays of the tune
// at most), on the manual ticks with the speaker's changes going nowhere.
#pragma once

#include <cstdint>
#include <string>

struct TuneLoop {
  enum Kind { kLoops, kEnds, kTooLong } kind = kEnds;
  int64_t intro_ticks = 0;  // the ticks before the loop
  int64_t loop_ticks = 0;   // the ticks of one pass of the loop
  /// The loop starts after a silent tick, so the sound at its splice is
  /// silence (nothing rings on, no tone's phase to carry); false when the
  /// loop has no silent tick: it starts where its state first repeats.
  bool silent_splice = false;
};

/// Finds the loop of the tune the player is about to play (started, playing
/// on), searching at most max_ticks ticks (kTooLong past them, kEnds when the
/// end phase comes first). Among the ticks of the loop its start is the
/// first that follows a silent tick. The player's state, the registers and
/// the speaker are as they were afterwards; the ticks fired go on counting.
TuneLoop FindTuneLoop(int64_t max_ticks);

/// Where a render with --loop cuts the file: the intro and one pass of the
/// loop, the loop's start and length in samples.
struct LoopCut {
  bool loops = false;  // false: the tune ends, render it as without --loop
  int64_t end_tick = 0;
  int64_t start_sample = 0;
  int64_t length_samples = 0;
  TuneLoop loop;
};

/// Finds the loop of the started tune for a render at rate_hz of at most
/// `seconds`. False, with *refusal saying why, when the intro and the loop
/// do not fit in the render (or no loop comes within a search of eight
/// times as long); *warning (else empty) when the tune ends, or when the
/// loop has no silent tick for its splice.
bool CutForLoop(double seconds, int rate_hz, LoopCut* cut, std::string* refusal,
                std::string* warning);
