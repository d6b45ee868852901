#include "console/batch/batch.h"

#include "console/batch/batch_start.h"
#include "console/batch/render.h"
#include "console/batch/trace.h"
#include "console/playback.h"
#include "console/program.h"
#include "export/pascal_writer.h"
#include "platform/host.h"

int RunCompile(const std::string& source) { return CompileLoggingTo(stdout, source) ? 0 : 1; }

int RunPas(const std::string& source) {
  if (!CompileLoggingTo(stdout, source)) return 1;
  LogToStream(stdout);  // the export's error line, if any
  const bool written = WritePascalProgram(SourceName);
  StopLogging();
  return written ? 0 : 1;
}

int RunBatch(const Options& options) {
  SetBatchQuiet(options.quiet);
  switch (options.mode) {
    case RunMode::kCompile:
      return RunCompile(options.source);
    case RunMode::kPas:
      return RunPas(options.source);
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
