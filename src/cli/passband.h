// The tones a render's sample rate cannot carry. The synthesiser draws each
// edge of the square wave band-limited below 0.45 of the sample rate, so a
// tone above that edge loses its fundamental and is near silence in the file
// (at 8000 Hz the top of octave 6: B, 3729 Hz, 17 dB down; H 76 dB). The
// render says so instead of writing quiet notes without a word.
#pragma once

/// Warns on standard error (not when quiet) of every note of the tune whose
/// tone lies above the band the rate carries, with the rate that would.
void WarnOfTonesAboveTheBand(int rate_hz);
