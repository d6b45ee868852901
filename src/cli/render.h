// The render: a tune played on a virtual clock into an audio file, much
// faster than real time, through the same player and synthesiser as the live
// sound, so the file sounds exactly as the program does.
//
// The source is compiled as the console would (its log on standard error),
// the player is started as the program starts it (linked, stopped, reset,
// speed NORMAL), the play range is set when asked and playing is switched
// on. Then the real TickHandler runs on the manual tick source, with no
// terminal and no sound device: the file drives the live device's own
// TickClock (platform/sound/tick_clock.h) as a sound card would, so tick k
// (counted from 0) falls on sample floor(k * 65536 * rate / 1193182) of the
// file and the speaker's changes made by it land on that sample: the samples
// before it are untouched, and its band-limited edge is half done
// kEdgeDelay samples later (a delay that every edge shares, so every tone
// keeps its length to the sample). The file's time 0 is the first tick's own
// sample, so the first tone's edge is whole and the file starts from
// silence. The samples are rendered tick by tick into one fixed buffer that
// is streamed to the file, so memory stays the same whatever the length.
//
// The render ends at the tick where playing turns off (the end phase), when
// that tick's switch-off has sounded out: kSoundOutSamples later. A tune that
// plays for ever is stopped at the limit of seconds: its tone is switched
// off kSoundOutSamples before the limit, so the file is exactly that long
// and still ends in silence, without a click. Either way the file ends on a
// sample from which the synthesiser is settled (exactly 0 for ever).
#pragma once

#include <cstdint>
#include <string>

#include "cli/command_line.h"
#include "platform/sound/synth.h"

/// How long the last tone sounds out after it is switched off: the
/// band-limited edge, then the first sample that is exactly 0.
constexpr int64_t kSoundOutSamples = platform::SquareSynth::kEdgeSamples + 1;

/// Compiles options.source and renders it to options.output at
/// options.rate_hz, at most options.seconds long; options.begin and .end set
/// the play range first (below 0: not given), as for the trace. Says on
/// standard error how the render ended, with a progress line there when it
/// is a terminal and the render takes more than a second. Returns the exit
/// code: 0 rendered, 1 the compile failed or the file cannot be written (an
/// old file stays whole, nothing partial is left), 2 the play range is not
/// allowed.
/// A name ending in ".mid" (or ".midi", any case: writers/formats.h) renders a Standard MIDI
/// File of the same performance instead (writers/midi_writer.h); options.output
/// "-" writes to standard output in options.format.
int RunRender(const Options& options);
