#include "console/recompile_on_save.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "compiler/compile.h"
#include "compiler/log_window.h"
#include "machine/source_name.h"
#include "machine/tune_load.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_watch.h"
#include "platform/files/standard_input.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/text_console.h"
#include "platform/pc/video.h"
#include "player/phase_table.h"
#include "player/tune_swap.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"
#include "tune/phase.h"

namespace {

// Row 18 is blank inside the options frame (columns 3..36 hold the notice
// of a missing sound device); row 25 is not shown on a terminal of 24 rows.
constexpr int kSaveLineColumn = 41, kSaveLineRow = 18, kSaveLineWidth = 38;

platform::FileWatch source_watch;
bool watching_source = false;
std::atomic<bool> saved{false};
std::atomic<bool> folder_gone{false};  // the source's folder went away
int compiles = 0;
// The recompile's table: the player plays PhaseTable meanwhile.
PlimaPhase scratch[kPhaseTableSize];

void Show(const std::string& text) {
  WriteAt(kSaveLineColumn, kSaveLineRow, PadStr(text, kSaveLineWidth));
}

// The line after a compile: its number, how many phases it made, and on a
// failure whether the tune from before plays on.
void ShowResult(bool compiled, uint16_t count, bool old_tune_on) {
  const std::string compile = "Watch: compile " + std::to_string(compiles);
  if (compiled) {
    Show(compile + " ok, " + std::to_string(count) + " phases");
  } else {
    Show(compile + (old_tune_on ? " failed, old tune on" : " failed"));
  }
}

// The log window empty again, for the next compile's log.
void ClearLog() {
  platform::Window(kLogWindow.x1, kLogWindow.y1, kLogWindow.x2, kLogWindow.y2);
  platform::ClrScr();
  platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
}

}  // namespace

bool StartRecompileOnSave(bool compiled) {
  compiles = 1;
  // A .PLW file or standard input has no source to compile again.
  if (platform::IsStandardInput(SourceName) || IsMusicFileSource(SourceName)) {
    Show("Watch: only a .MUS file is watched");
    return false;
  }
  std::string why_not;
  const std::string host = platform::HostPath(SourceName);
  watching_source = source_watch.Start(
      host,
      [] {
        saved = true;
        platform::WakeReader();
      },
      &why_not,
      [] {
        folder_gone = true;
        platform::WakeReader();
      });
  if (!watching_source) {
    Show("Watch: " + why_not);
    return false;
  }
  ShowResult(compiled, PhaseCount, false);
  return true;
}

void StopRecompileOnSave() {
  source_watch.Stop();
  watching_source = false;
}

bool RecompilingOnSave() { return watching_source; }

bool TakeSave() {
  if (folder_gone.exchange(false)) Show("Watch: folder gone, waiting for it");
  return saved.exchange(false);
}

namespace {

// The recompile of the source, with the recompile's bound on its size, in
// the log window; its .PLW beside it.
bool RecompileInto(PlimaPhase* table, uint16_t* count, uint32_t* lines,
                   std::vector<LabelEntry>* labels) {
  const CompileTarget target{
      .table = table, .count = count, .phase_lines = lines, .labels = labels};
  return LoadTuneInto(SourceName, target,
                      {.compile = {.output = {}, .max_source_bytes = kMaxRecompileSourceBytes},
                       .import = RunImportSettings()});
}

}  // namespace

bool RecompileWhilePlaying() {
  ++compiles;
  ClearLog();
  std::fill(std::begin(scratch), std::end(scratch), PlimaPhase{});
  uint16_t count = 0;
  static uint32_t lines[kPhaseTableSize];
  static std::vector<LabelEntry> labels;
  const bool compiled = RecompileInto(scratch, &count, lines, &labels);
  if (compiled) {
    ReplaceTune(scratch, count);
    std::copy(std::begin(lines), std::end(lines), PhaseLine);
    RunLabels = labels;
  }
  ShowResult(compiled, count, true);
  return compiled;
}

bool RecompileBeforePlaying() {
  ++compiles;
  ClearLog();
  // Nothing plays yet: straight into PhaseTable, with the recompile's bound.
  const bool compiled = RecompileInto(PhaseTable, &PhaseCount, PhaseLine, &RunLabels);
  ShowResult(compiled, PhaseCount, false);
  return compiled;
}
