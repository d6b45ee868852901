#include "cli/batch_start.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "compiler/compile.h"
#include "compiler/diagnostics.h"
#include "machine/tune_load.h"
#include "machine/play_range.h"
#include "machine/source_name.h"
#include "machine/start.h"
#include "platform/files/dos_path.h"
#include "platform/files/output_file.h"
#include "platform/files/standard_input.h"
#include "platform/pc/cp437.h"
#include "platform/pc/gate.h"
#include "platform/pc/text_console.h"
#include "platform/pc/tick.h"
#include "platform/process.h"
#include "player/controls.h"
#include "player/tick_handler.h"
#include "toolkit/text.h"

namespace {

// How far a seek to the begin point plays at most: a day of the tune's time
// (18.2065 ticks a second).
constexpr uint64_t kSeekTicks = 24ull * 3600 * platform::kPitHz / platform::kPitClocksPerTick;

FILE* log_stream = nullptr;
std::string log_line;
bool quiet = false;
bool werror = false;

void FlushLine() {
  const bool error = log_line.starts_with("! ");
  if (!quiet || error) std::fprintf(log_stream, "%s\n", platform::Cp437ToUtf8(log_line).c_str());
  std::fflush(log_stream);
  if (log_stream == stdout) platform::StandardOutputOk();  // says why, once
  log_line.clear();
}

// Line ends become newlines; the bell and the other control characters that
// only move the cursor are dropped, so nothing but text reaches the stream.
void Tap(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\n') {
      FlushLine();
    } else if (c != '\r' && c != '\a' && c != '\b') {
      log_line += c;
    }
  }
}

// The compile's log on the stream, a line as it comes.
class StreamLog final : public CompileLog {
 public:
  void Line(std::string_view text) override {
    Tap(text);
    Tap("\n");
  }
};

// The load of the batch run's tune.
LoadedSource loaded;

// On standard error, one line each, in their order (OrderDiagnostics); -q
// keeps only the errors, and the warnings when they are errors. FILE is the
// source's host path as found on disk (the name as given, with its default
// extension, when it was not found; "<stdin>" for standard input).
void PrintDiagnostics(std::vector<KeptDiagnostic>* findings, const std::string& file) {
  OrderDiagnostics(findings);
  std::fflush(stdout);  // the log's lines first, when both go to one place
  for (const KeptDiagnostic& h : *findings) {
    if (quiet && h.kind != DiagnosticKind::kError &&
        !(h.kind == DiagnosticKind::kWarning && werror)) {
      continue;
    }
    const Diagnostic d{h.kind, h.line, h.column, h.text};
    std::fprintf(stderr, "%s\n", FormatDiagnostic(file, d).c_str());
  }
  std::fflush(stderr);
}

}  // namespace

void SetBatchQuiet(bool q) { quiet = q; }
bool BatchQuiet() { return quiet; }

void LogToStream(FILE* stream) {
  log_stream = stream;
  log_line.clear();
  platform::SetOutputTap(Tap);
}

void StopLogging() {
  platform::SetOutputTap(nullptr);
  if (log_stream && !log_line.empty()) FlushLine();
  log_stream = nullptr;
}

void SetBatchWarningsAreErrors(bool on) { werror = on; }

const LoadedSource& BatchSource() { return loaded; }

bool CompileLoggingTo(FILE* stream, const std::string& source, const MusicOutput& output,
                      bool stdin_plw_to_output) {
  SetSourceName(source);
  log_stream = stream;
  log_line.clear();
  StreamLog log;
  std::vector<KeptDiagnostic> findings;
  CompileTarget target = RunTuneTarget(&log);
  target.findings = &findings;
  const LoadSettings settings{
      .compile = {.output = output, .werror = werror, .stdin_plw_to_output = stdin_plw_to_output},
      .import = RunImportSettings()};
  const bool compiled = LoadTuneInto(SourceName, target, settings, &loaded);
  // The file as the compile found it on disk, the name an editor opens; the
  // name looked for (as given, its default extension in the case of its
  // letters) when there is none. Only a compile has diagnostics.
  const std::string file = platform::IsStandardInput(SourceName) ? std::string("<stdin>")
                           : !loaded.found_at.empty()            ? loaded.found_at
                                                                 : TypedSourceName(source);
  if (!log_line.empty()) FlushLine();
  log_stream = nullptr;
  PrintDiagnostics(&findings, file);
  return compiled;
}

bool OutputWritable(const std::string& path) {
  std::string why;
  if (platform::CanWriteFileAt(path, &why)) return true;
  platform::TellUser("cannot write " + path + ": " + why);
  return false;
}

bool StartBatchPlayer(const std::string& begin, const std::string& end, bool once) {
  StartPlayer();
  std::string why;
  bool ok = ApplyPlayRange(begin, end, &why);
  if (ok && !begin.empty()) {
    // From a begin point the tune plays as it sounds there: with the speed,
    // registers and repeat blocks it has when it first gets there.
    platform::InterruptsOff gate;
    const uint16_t target = BeginPos;
    if (!SeekPlima(target, kSeekTicks)) {
      ok = false;
      why = "--begin " + begin + ": the tune played from its start never reaches phase " +
            std::to_string(target);
    }
  }
  if (!ok) {
    platform::TellUser(why);
    LinkPlima(OFF);
    return false;
  }
  {
    platform::InterruptsOff gate;
    PlayRangeOnce = once;
  }
  SetPlima(ON);
  return true;
}
