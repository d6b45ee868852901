// What every batch mode starts with: the text console's output as lines on
// a stream instead of the log window, the compile with its log there, and
// the player started as the console starts it, on the play range asked for.
#pragma once

#include <cstdio>
#include <string>

#include "compiler/compile.h"
#include "machine/tune_load.h"

/// Sends everything the text console is given to the stream as lines of
/// UTF-8 text; while quiet, only the error lines ("! ...").
void LogToStream(FILE* stream);
/// Quiet (-q): the batch modes say nothing but their errors.
void SetBatchQuiet(bool quiet);
bool BatchQuiet();
/// Stops sending (flushing an unfinished line).
void StopLogging();

/// Compiles the source as the console would (SourceName set by the same
/// rule), into the run's tune (RunTuneTarget), the log as lines on the
/// stream, the ".PLW" file where `output`
/// says, the diagnostics on standard error after the log as
/// "FILE:LINE:COLUMN: KIND: TEXT" (while quiet, only the errors). True when
/// it compiled.
bool CompileLoggingTo(FILE* stream, const std::string& source, const MusicOutput& output,
                      bool stdin_plw_to_output = false);
/// -Werror for the batch run's compiles.
void SetBatchWarningsAreErrors(bool on);
/// What the last CompileLoggingTo found beside its phases: where the source
/// was, the text made from a tune of another kind.
const LoadedSource& BatchSource();

/// Checks before any work that the output can be written at the host path;
/// says why not on standard error ("dezazur: cannot write PATH: WHY").
bool OutputWritable(const std::string& path);

/// Starts the player as the console does (StartPlayer), sets the play range
/// (begin or end as given on the command line: a phase, :LABEL or @LINE;
/// empty: as the reset left it; checked as the range editor checks it,
/// 1 <= begin < end <= PhaseCount), then switches playing on. A begin given
/// starts with the state the tune has when it first reaches that phase,
/// found by playing it silently from its start (SeekPlima). `once`: the
/// range is played once, passing its end stops the tune. A refused range,
/// or a begin the tune never reaches, is reported on standard error, the
/// tick unhooked, and false returned.
bool StartBatchPlayer(const std::string& begin, const std::string& end, bool once = false);
