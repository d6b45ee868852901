#include "compiler/diagnostics.h"

#include <algorithm>

#include "platform/pc/cp437.h"

namespace {

std::vector<KeptDiagnostic>* kept_list = nullptr;
uint32_t warnings = 0;

constexpr std::string_view kKindNames[] = {"error", "warning", "note"};

}  // namespace

KeptDiagnostic KeepDiagnostic(const Diagnostic& d) {
  return {d.kind, d.line, d.column, platform::Cp437ToUtf8(d.text)};
}

void OrderDiagnostics(std::vector<KeptDiagnostic>* kept) {
  auto order = [](const KeptDiagnostic& k) { return k.line == 0 ? UINT32_MAX : k.line; };
  std::stable_sort(
      kept->begin(), kept->end(),
      [&](const KeptDiagnostic& a, const KeptDiagnostic& b) { return order(a) < order(b); });
}

void BeginDiagnostics(std::vector<KeptDiagnostic>* findings) {
  kept_list = findings;
  warnings = 0;
}

bool Diagnosing() { return kept_list != nullptr; }

void Diagnose(DiagnosticKind kind, uint32_t line, uint32_t column, std::string_view text) {
  if (kind == DiagnosticKind::kWarning) ++warnings;
  if (kept_list != nullptr)
    kept_list->push_back(KeepDiagnostic(Diagnostic{kind, line, column, text}));
}

void DiagnoseKept(const KeptDiagnostic& kept) {
  if (kept.kind == DiagnosticKind::kWarning) ++warnings;
  if (kept_list != nullptr) kept_list->push_back(kept);
}

uint32_t WarningCount() { return warnings; }

std::string FormatDiagnostic(std::string_view file, const Diagnostic& d) {
  std::string out(file);
  if (d.line != 0) {
    out += ':' + std::to_string(d.line);
    if (d.column != 0) out += ':' + std::to_string(d.column);
  }
  out += ": ";
  out += kKindNames[static_cast<int>(d.kind)];
  out += ": ";
  out += d.text;
  return out;
}
