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

/// Compiles the source as the console would, the log on standard output.
/// Returns the exit code: 0 compiled, 1 failed.
int RunCompile(const std::string& source);
/// As RunCompile, then writes the ".PAS" example program.
int RunPas(const std::string& source);
/// The batch modes by the options; returns the exit code.
int RunBatch(const Options& options);
