// Diagnostics: what a compile finds wrong or doubtful in a source, in the form
// editors jump to, beside the compile's log.
//
// The log is the console's: progress lines and at most one error line, with
// no file name and no column. A diagnostic is an extra channel: a kind
// (error, warning, note), the line (1-based, every physical line counted) and
// the column of the word concerned (1-based, in bytes of the line as read, a
// tab counting one), and a text that says what happened. A compile keeps
// every diagnostic in the list its target gives; without one (the console)
// nothing is built, so a compile for the console costs what it always did.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class DiagnosticKind : uint8_t { kError, kWarning, kNote };

struct Diagnostic {
  DiagnosticKind kind;
  uint32_t line;    // 0: about the file as a whole
  uint32_t column;  // 0: no column
  std::string_view text;
};

/// A diagnostic kept past its compile, its text in UTF-8 as it is shown.
struct KeptDiagnostic {
  DiagnosticKind kind;
  uint32_t line;    // 0: about the file as a whole
  uint32_t column;  // 0: no column
  std::string text;
};

/// The diagnostic kept, its text from the compiler's code page into UTF-8.
KeptDiagnostic KeepDiagnostic(const Diagnostic& diagnostic);

/// A compile's kept diagnostics in the order they are shown: by line (pass 1
/// finds the labels' before pass 2 the statements'), those about the whole
/// file last.
void OrderDiagnostics(std::vector<KeptDiagnostic>* kept);

/// The running compile's list (null: none, and the checks do not run), and
/// its warnings counted from 0. Set by the compile for its own time.
void BeginDiagnostics(std::vector<KeptDiagnostic>* findings);
/// True while a compile keeps its diagnostics: the checks run only then.
bool Diagnosing();
/// Keeps one diagnostic of the running compile, and counts a warning.
void Diagnose(DiagnosticKind kind, uint32_t line, uint32_t column, std::string_view text);
/// Keeps one that was made before (an import's), and counts a warning.
void DiagnoseKept(const KeptDiagnostic& kept);
/// Warnings given in the running compile.
uint32_t WarningCount();

/// The GNU form: "FILE:LINE:COLUMN: KIND: TEXT", "FILE:LINE: KIND: TEXT"
/// without a column, "FILE: KIND: TEXT" without a line.
std::string FormatDiagnostic(std::string_view file, const Diagnostic& diagnostic);
