// The command line. Without options it is the classic one: DEZAZUR and the
// source name. Options may stand before and after the name, as GNU tools take
// them; "--" ends them, so a tune whose name begins with "-" follows "--". A
// second name is a command-line error, as an unknown option is.
// A batch mode (--compile, --pas, --c, --exe, --trace, --render, --list) runs
// without the console, as does the language server (--lsp, no source name);
// without one the options apply to the console run. Every option is a row of
// one table, which also checks where it may be used. The source name of every
// run is formed here, by one rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/program.h"
#include "importers/source_import.h"
#include "machine/source_name.h"
#include "machine/version.h"

enum class RunMode {
  kConsole,
  kCompile,
  kPas,
  kTrace,
  kRender,
  kList,
  kExe,
  kLsp,
  kHelp,
  kVersion,
  kBadUsage,
  kC,
};

struct Options {
  RunMode mode = RunMode::kConsole;
  std::string source;          // the source name as given
  std::string output;          // --render OUT ("-": standard output), --exe OUT, or -o FILE
  std::string format;          // --format NAME (writers/formats.h), for --render -
  int64_t trace_ticks = 0;     // --trace N
  double seconds = 600;        // --seconds S
  bool seconds_given = false;  // --seconds given: it also cuts an imported tune
  int channel = 0;             // --channel N (1..16; 0: the one with the most notes)
  int track = 0;               // --track N (1..; 0: every track)
  bool voice_lowest = false;   // --voice lowest
  bool transpose_given = false;
  int transpose = 0;           // --transpose N semitones
  int64_t rate_hz = 48000;     // --rate HZ
  bool rate_given = false;     // --rate given (a render of samples only)
  std::string begin;           // --begin B (N, :LABEL or @LINE), as given; empty: not given
  std::string end;             // --end E
  bool once = false;           // --once: the play range once, no wrap (--trace, --render)
  bool quiet = false;          // -q: no log and no warnings, errors only
  bool werror = false;         // -Werror: a warning fails the compile
  bool map = false;            // --compile --map: the phase-to-line table
  bool loop = false;           // --render --loop: the intro and one pass of the loop, tagged
  bool watch = false;          // --watch: recompile on every save (the console)
  bool speaker = false;        // --speaker: the console plays through the PC speaker
  std::string speaker_device;  // --speaker-device PATH (empty: the default)
  bool source_given = false;   // a source name is on the command line
  std::string error;           // kBadUsage: what is wrong
};

/// Reads the options; never fails, kBadUsage carries the reason.
Options ParseOptions(int argc, char** argv);

/// The options of tunes from elsewhere (--channel, --track, --voice,
/// --transpose, --seconds) as the import takes them.
ImportSettings ImportSettingsOf(const Options& options);
/// Hands them to the import.
void SetImportOptions(const Options& options);

/// What the console run takes of the options.
ConsoleRun ConsoleRunOf(const Options& options);

/// The text of --help.
extern const char kHelpText[];
/// The text of --version: the program's name and the build's version.
extern const char kVersionText[];
