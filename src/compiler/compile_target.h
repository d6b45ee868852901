// Where a compile, or the load of a ".PLW" file in its place, puts what it
// makes: the phases, their count and their source lines, the findings, the
// log lines. Every part is the caller's: the console gives the player's
// table and the screen's log window, a batch mode its stream, the language
// server and a test their own tables and lists, so a compile's results are
// never read back out of another module's state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/diagnostics.h"
#include "compiler/source_lines.h"
#include "tune/phase.h"

/// Where the log lines go: progress lines ("- ...", "* Saving ...") and the
/// one error line ("! ERROR: ..."), each without its line end, in the
/// compiler's code page and cut to a short string's 255 characters.
class CompileLog {
 public:
  virtual void Line(std::string_view text) = 0;

 protected:
  ~CompileLog() = default;
};

/// The console's log: each line written at the cursor of the text console,
/// inside the log window while a compile runs (columns 3..78, rows 7..15,
/// which scroll).
CompileLog& ScreenLog();

/// A log kept as lines in memory.
class KeptLog final : public CompileLog {
 public:
  void Line(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

struct CompileTarget {
  /// kPhaseTableSize entries; a compile writes entries 1..count (the caller
  /// zeroes the table first when the entries above must be 0).
  PlimaPhase* table = nullptr;
  /// The count, set when the compile succeeds and unchanged when it fails.
  uint16_t* count = nullptr;
  /// kPhaseTableSize entries, or null: the source line of each phase
  /// (1-based), 0 for entry 0 and above the count.
  uint32_t* phase_lines = nullptr;
  /// The diagnostics in the order found, or null: without a list the
  /// checks do not run, so a compile for the console costs what it always
  /// did.
  std::vector<KeptDiagnostic>* findings = nullptr;
  /// The labels defined, in their order, or null: what a play range from
  /// ":LABEL" looks up after the compile.
  std::vector<LabelEntry>* labels = nullptr;
  /// The log lines.
  CompileLog* log = &ScreenLog();
};
