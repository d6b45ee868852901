/*
 * Runs the batch modes without the console: console text is caught by a tap, gathered into lines
 * and written to a stream as UTF-8. A compile turns the tap on, compiles and turns it off again,
 * and the pascal export turns it on a second time for its own messages. Stream and unfinished line
 * are shared file state, so one log runs at a time. Exit codes are 0 for success and 1 for
 * failure, with 2 for a mode not handled here.
 */
#include "console/batch.h"

#include <string>
#include <string_view>

#include "compiler/compile.h"
#include "compiler/phase.h"
#include "console/program.h"
#include "console/render.h"
#include "console/trace.h"
#include "export/pascal_writer.h"
#include "platform/cp437.h"
#include "platform/text_console.h"
#include "player/player.h"
#include "toolkit/text.h"

namespace {

FILE* log_stream = nullptr;
std::string log_line;

// Needs a stream set. The flush after each line lets a reader follow the log while the compile
// still runs.
void FlushLine() {
  std::fprintf(log_stream, "%s\n", platform::Cp437ToUtf8(log_line).c_str());
  std::fflush(log_stream);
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

}  // namespace

void LogToStream(FILE* stream) {
  log_stream = stream;
  log_line.clear();
  platform::SetOutputTap(Tap);
}

void StopLogging() {
  // The tap goes first, so no text can arrive while the last partial line is written and the
  // stream forgotten.
  platform::SetOutputTap(nullptr);
  if (log_stream && !log_line.empty()) FlushLine();
  log_stream = nullptr;
}

bool CompileLoggingTo(FILE* stream, const std::string& source) {
  SourceName = NormalisedSourceName(source);
  LogToStream(stream);
  const bool compiled = CompileSource(SourceName);
  StopLogging();  // the player's screen texts are not part of the log
  return compiled;
}

bool StartPlayer(long begin, long end) {
  LinkPlima(ON);
  SetPlima(OFF);
  ResetPlima();
  SetPlimaSpeed(NORMAL);
  if (begin >= 0 || end >= 0) {
    const long b = begin >= 0 ? begin : PlimaBeginPos();
    const long e = end >= 0 ? end : PlimaEndPos();
    // Compared as long, before the casts below: 65537 would become 1 as uint16_t. With PhaseCount
    // 10, 3..10 passes and 10..10 is refused.
    if (b < 1 || b >= e || e > PhaseCount) {
      std::fprintf(stderr,
                   "dezazur: the play range %ld..%ld is not within 1 <= begin < end <= %d\n", b, e,
                   PhaseCount);
      LinkPlima(OFF);
      return false;
    }
    SetPlimaBeginPos(static_cast<uint16_t>(b));
    SetPlimaEndPos(static_cast<uint16_t>(e));
  }
  SetPlima(ON);
  return true;
}

int RunCompile(const std::string& source) { return CompileLoggingTo(stdout, source) ? 0 : 1; }

int RunPas(const std::string& source) {
  if (!CompileLoggingTo(stdout, source)) return 1;
  LogToStream(stdout);  // the export's error line, if any
  const bool written = WritePascalProgram(SourceName);
  StopLogging();
  return written ? 0 : 1;
}

int RunBatch(const Options& options) {
  switch (options.mode) {
    case RunMode::kCompile:
      return RunCompile(options.source);
    case RunMode::kPas:
      return RunPas(options.source);
    case RunMode::kTrace:
      return RunTrace(static_cast<int>(options.trace_ticks), options.source,
                      static_cast<int>(options.begin), static_cast<int>(options.end));
    case RunMode::kRender:
      return RunRender(options);
    default:
      std::fprintf(stderr, "dezazur: this mode is not available yet\n");
      return 2;
  }
}
