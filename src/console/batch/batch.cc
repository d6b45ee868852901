#include "console/batch/batch.h"

#include <cstdio>

#include "compiler/compile.h"
#include "console/batch/batch_start.h"
#include "console/batch/render.h"
#include "console/batch/trace.h"
#include "console/playback.h"
#include "console/program.h"
#include "export/music_lister.h"
#include "export/pascal_writer.h"
#include "platform/files/standard_input.h"
#include "platform/host.h"

namespace {

// The name a tune goes by in what a batch mode writes.
std::string ShownName() {
  return platform::IsStandardInput(SourceName) ? std::string(platform::kStandardInputShown)
                                               : SourceName;
}

}  // namespace

int RunCompile(const std::string& source, const std::string& output) {
  if (!output.empty() && !OutputWritable(output)) return 1;
  // A tune piped in has no folder for its .PLW: without -o it goes to
  // standard output.
  SetStandardInputPlwToOutput(true);
  const bool compiled = CompileLoggingTo(stderr, source, {true, output});
  SetStandardInputPlwToOutput(false);
  return compiled ? 0 : 1;
}

int RunPas(const std::string& source, const std::string& output) {
  if (!output.empty() && !OutputWritable(output)) return 1;
  if (!CompileLoggingTo(stderr, source, {})) return 1;
  if (platform::IsStandardInput(SourceName) && output.empty()) {
    if (platform::WriteStandardOutput(PascalProgramText(ShownName()))) return 0;
    std::fprintf(stderr, "dezazur: cannot write the program to standard output\n");
    return 1;
  }
  LogToStream(stderr);  // the export's error line, if any
  const bool written = WritePascalProgram(SourceName, output);
  StopLogging();
  return written ? 0 : 1;
}

int RunList(const std::string& source) {
  // The listing is the output: no .PLW beside the source.
  if (!CompileLoggingTo(stderr, source, {.save = false, .path = ""})) return 1;
  const MusicListing listing = ListMusic(ShownName());
  for (const std::string& w : listing.warnings)
    std::fprintf(stderr, "dezazur: warning: %s\n", w.c_str());
  if (!platform::WriteStandardOutput(listing.text)) {
    std::fprintf(stderr, "dezazur: cannot write the listing to standard output\n");
    return 1;
  }
  return 0;
}

int RunBatch(const Options& options) {
  SetBatchQuiet(options.quiet);
  switch (options.mode) {
    case RunMode::kCompile:
      return RunCompile(options.source, options.output);
    case RunMode::kPas:
      return RunPas(options.source, options.output);
    case RunMode::kList:
      return RunList(options.source);
    case RunMode::kTrace:
      return RunTrace(options.trace_ticks, options.source, options.begin, options.end);
    case RunMode::kRender:
    default:
      return RunRender(options);
  }
}

void RunBatchProgram(int argc, char** argv, const Options& options) {
  platform::StartHost(argc, argv, platform::Session::kBatch);
  StartModules();
  SetProgramCredits();
  platform::Halt(RunBatch(options));
}
