// The batch modes: compile (and export, trace or render) without the console.
// The compile log goes to standard error as lines of UTF-8 text instead of the log
// window; nothing is drawn.
#pragma once

#include <cstdio>
#include <string>

#include "cli/command_line.h"

/// Compiles the source as the console would, the log on standard error, the
/// ".PLW" file at `output` (empty: beside the source, or standard output for
/// a source from standard input without map; its folder checked first); with
/// map, the phase table on standard output after it. Returns the exit code:
/// 0 compiled, 1 failed.
int RunCompile(const std::string& source, const std::string& output = "", bool map = false);
/// The phase-to-line table of the tune compiled last, one line a phase:
/// "PHASE LINE STATEMENT", the statement as written (blanks at its ends
/// dropped). False when the source cannot be read again, or the tune came
/// from a ".PLW" file.
bool PrintPhaseMap(FILE* out);
/// Compiles as the console would (the ".PLW" beside the source), then writes
/// the ".PAS" example program at `output` (empty: beside the source, or
/// standard output for a source from standard input).
int RunPas(const std::string& source, const std::string& output = "");
/// Compiles as the console would (the ".PLW" beside the source), then writes
/// the ".H" C header at `output` (empty: beside the source, or standard
/// output for a source from standard input).
int RunC(const std::string& source, const std::string& output = "");
/// Loads the tune (compiles a source, loads a ".PLW") and writes its listing
/// as a ".MUS" source to standard output; a warning on standard error for
/// each phase no statement gives.
int RunList(const std::string& source);
/// The batch mode the options name; returns the exit code.
int RunBatch(const Options& options);
/// The whole batch run: the host without a screen, the modules, the mode;
/// ends the process with the mode's exit code.
[[noreturn]] void RunBatchProgram(int argc, char** argv, const Options& options);
