// The render into a text format of the performance (formats/text_formats.h):
// the tune played on the same manual ticks as the audio and MIDI render,
// the speaker's changes recorded, and the format's text written.
#pragma once

#include "cli/command_line.h"
#include "writers/text_formats.h"

/// Plays the compiled and started tune (as RunRender leaves it) into the
/// format, to options.output ("-": standard output), ending where the MIDI
/// render ends: at the tick that stops the tune, or at the first tick that
/// begins at options.seconds or later. Says on standard error how it ended
/// and the largest timing error. Returns the exit code: 0 written, 1 not.
int RenderTextFormat(const Options& options, TextFormat format);
