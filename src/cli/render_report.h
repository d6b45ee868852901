// What a render says on standard error when it is done, for every kind of
// file it writes.
#pragma once

#include <string>

#include "cli/command_line.h"

/// True when the render goes to standard output (the output "-").
bool ToStandardOutput(const Options& options);
/// Where the render says it went: the output's name, or "standard output".
std::string OutputShown(const Options& options);
/// Says "cannot write PATH: WHY" on standard error.
void CannotWrite(const std::string& path, const std::string& why);
/// True, after saying so ("cannot write OUT: it is the source"), when the
/// output file of a mode is the file the tune was read from (SourceName).
bool OutputIsTheSource(const std::string& output);

/// Says (unless quiet) how a render of that many seconds ended: "rendered
/// 52.7 s to OUT: the tune ended" (or "the play range ended", by --once), or
/// that it stopped at the limit.
void SayHowTheRenderEnded(const Options& options, double seconds, bool ended);
