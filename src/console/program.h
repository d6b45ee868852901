// The program's console run: the command line, the modules started
// (machine/start.h), and the three ways a run goes (usage error, failed
// compile, playback).
#pragma once

#include <string>

#include "importers/source_import.h"

/// After a successful compile: the tick hooked, the player stopped and reset,
/// the play range of the command line (--begin, --end; empty: the whole
/// tune), the command loop until "Q", then playing off and the tick
/// unhooked. A range that names no phase of the tune is shown on row 23
/// and ends the stage after a key, as a failed compile does.
void RunPlaybackStage(const std::string& begin = "", const std::string& end = "");

/// What the command line asks of a console run.
struct ConsoleRun {
  std::string source;  // the source name as given
  bool source_given = false;
  bool speaker = false;        // --speaker
  std::string speaker_device;  // --speaker-device PATH (empty: the default)
  bool watch = false;          // --watch
  std::string begin;           // --begin, --end, as given; empty: not given
  std::string end;
  ImportSettings import;  // --channel, --track, --voice, --transpose, --seconds
};

/// The console run of the program on the command line the options left it
/// (parameter 1 the source name); ends through ExitProgram, or at once with
/// exit code 1 when the PC speaker asked for cannot be opened.
[[noreturn]] void RunProgram(char** argv, const ConsoleRun& run);
/// Reports a command-line error under the identification block and ends the
/// program with exit code 1.
[[noreturn]] void UsageError(const std::string& message);
