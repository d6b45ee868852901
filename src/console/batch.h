// The batch modes: compile (and export, trace or render) without the console.
// The compile log goes to a stream as lines of UTF-8 text instead of the log
// window; nothing is drawn.
#pragma once

#include <cstdio>
#include <string>

#include "console/options.h"

/// Sends everything the text console is given to the stream as lines.
void LogToStream(FILE* stream);
/// Stops sending (flushing an unfinished line).
void StopLogging();

/// Compiles the source as the console would (SourceName set by the same
/// rule), the log as lines on the stream. True when it compiled.
bool CompileLoggingTo(FILE* stream, const std::string& source);
/// Starts the player as the playback stage does (linked, stopped, reset,
/// NORMAL), sets the play range (begin or end below 0: as the reset left it;
/// checked as the range editor checks it, 1 <= begin < end <= PhaseCount),
/// then switches playing on. A refused range is reported on standard error,
/// the tick unhooked, and false returned.
bool StartPlayer(long begin, long end);

/// Compiles the source as the console would, the log on standard output.
/// Returns the exit code: 0 compiled, 1 failed.
int RunCompile(const std::string& source);
/// As RunCompile, then writes the ".PAS" example program.
int RunPas(const std::string& source);
/// The batch modes by the options; returns the exit code.
int RunBatch(const Options& options);
