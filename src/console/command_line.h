// The command line. Without options it is the classic one: DEZAZUR and the
// source name, later parameters ignored. Options for the batch modes come
// before the source name; "--" ends them. The source name of every run is
// formed here, by one rule.
#pragma once

#include <string>
#include <string_view>

/// The normalised source name: parameter 1 upper-cased, ".MUS" added to a
/// name without extension and without a dot. Set once by the main block (or
/// a batch mode) and read by the compiler, the status window and the export.
extern std::string SourceName;

/// SourceName from parameter 1: upper-cased, cut to 255 characters, the
/// default extension applied.
std::string NormalisedSourceName(std::string_view parameter);

enum class RunMode { kConsole, kCompile, kPas, kTrace, kRender, kHelp, kBadUsage };

struct Options {
  RunMode mode = RunMode::kConsole;
  std::string source;     // the batch modes' source name
  std::string output;     // --render OUT
  long trace_ticks = 0;   // --trace N
  double seconds = 600;   // --seconds S
  long rate_hz = 48000;   // --rate HZ
  long begin = -1;        // --begin B (-1: not given)
  long end = -1;          // --end E
  int console_first = 1;  // the console run's parameter 1 is argv[console_first]
  std::string error;      // kBadUsage: what is wrong
};

/// Reads the options; never fails, kBadUsage carries the reason.
Options ParseOptions(int argc, char** argv);

/// The text of --help.
extern const char kHelpText[];
