// A tune for the compiler's tests to compile into, as the run's compile
// fills the player's table: a table, a count, the phase lines, the findings
// and the settings, each test's own, and the log in the log window of the
// screen, where the tests read it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/compile.h"
#include "compiler/diagnostics.h"
#include "tune/phase.h"

namespace compile_fixture {

inline PlimaPhase table[kPhaseTableSize];
inline uint16_t count = 0;
inline uint32_t lines[kPhaseTableSize];
inline std::vector<KeptDiagnostic> findings;
inline CompileSettings settings;

/// A fresh tune: every entry 0, the count 0, no findings, the settings as
/// they start.
inline void Clear() {
  std::fill(std::begin(table), std::end(table), PlimaPhase{});
  std::fill(std::begin(lines), std::end(lines), 0);
  count = 0;
  findings.clear();
  settings = {};
}

/// The source compiled into the tune, its findings kept, its ".PLW" where
/// the settings say (beside it).
inline bool Compile(std::string source_name) {
  return CompileMusic(
      std::move(source_name),
      {.table = table, .count = &count, .phase_lines = lines, .findings = &findings}, settings);
}

}  // namespace compile_fixture
