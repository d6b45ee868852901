// Diagnostics: what a compile finds wrong or doubtful in a source, in the form
// editors jump to, beside the compile's log.
//
// The log is the console's: progress lines and at most one error line, with
// no file name and no column. A diagnostic is an extra channel: a kind
// (error, warning, note), the line (1-based, every physical line counted) and
// the column of the word concerned (1-based, in bytes of the line as read, a
// tab counting one), and a text that says what happened. The compile hands
// every diagnostic to the sink installed; without one (the console) nothing
// is built, so a compile for the console costs what it always did.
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

using DiagnosticSink = void (*)(const Diagnostic& diagnostic);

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

/// Installs the sink (null: none, the start).
void SetDiagnosticSink(DiagnosticSink sink);
/// True while a sink is installed: the checks run only then.
bool Diagnosing();
/// Hands one diagnostic to the sink and counts it.
void Diagnose(DiagnosticKind kind, uint32_t line, uint32_t column, std::string_view text);

/// -Werror: a compile that gave a warning fails (before its file is saved).
void SetWarningsAreErrors(bool on);
bool WarningsAreErrors();
/// Warnings given since the last reset (the compile resets at its start).
uint32_t WarningCount();
void ResetDiagnosticCounts();

/// The GNU form: "FILE:LINE:COLUMN: KIND: TEXT", "FILE:LINE: KIND: TEXT"
/// without a column, "FILE: KIND: TEXT" without a line.
std::string FormatDiagnostic(std::string_view file, const Diagnostic& diagnostic);
