#include "console/batch/batch_start.h"

#include <cstdlib>
#include <string_view>

#include "compiler/tune_source.h"
#include "console/command_line.h"
#include "console/playback.h"
#include "platform/files/output_file.h"
#include "platform/pc/cp437.h"
#include "platform/pc/text_console.h"
#include "player/player.h"

namespace {

FILE* log_stream = nullptr;
std::string log_line;
bool quiet = false;

void FlushLine() {
  const bool error = log_line.starts_with("! ");
  if (!quiet || error) std::fprintf(log_stream, "%s\n", platform::Cp437ToUtf8(log_line).c_str());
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

// A phase number of the command line, already checked to fit; -1: none.
int64_t PhaseArgument(const std::string& text) {
  return text.empty() ? -1 : std::strtoll(text.c_str(), nullptr, 10);
}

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

bool CompileLoggingTo(FILE* stream, const std::string& source, const MusicOutput& output) {
  SourceName = NormalisedSourceName(source);
  LogToStream(stream);
  const bool compiled = LoadTune(SourceName, output);
  StopLogging();  // the player's screen texts are not part of the log
  return compiled;
}

bool OutputWritable(const std::string& path) {
  std::string why;
  if (platform::CanWriteFileAt(path, &why)) return true;
  std::fprintf(stderr, "dezazur: cannot write %s: %s\n", path.c_str(), why.c_str());
  return false;
}

bool StartBatchPlayer(const std::string& begin_text, const std::string& end_text) {
  StartPlayer();
  const int64_t begin = PhaseArgument(begin_text);
  const int64_t end = PhaseArgument(end_text);
  if (begin >= 0 || end >= 0) {
    const int64_t b = begin >= 0 ? begin : PlimaBeginPos();
    const int64_t e = end >= 0 ? end : PlimaEndPos();
    if (b < 1 || b >= e || e > PhaseCount) {
      std::fprintf(stderr,
                   "dezazur: the play range %lld..%lld is not within 1 <= begin < end <= %d\n",
                   static_cast<long long>(b), static_cast<long long>(e), PhaseCount);
      LinkPlima(OFF);
      return false;
    }
    SetPlimaBeginPos(static_cast<uint16_t>(b));
    SetPlimaEndPos(static_cast<uint16_t>(e));
  }
  SetPlima(ON);
  return true;
}
