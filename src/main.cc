// The command line decides the run: the console, or one of the batch modes.
#include <cstdio>
#include <cstdlib>

#include "cli/batch.h"
#include "cli/command_line.h"
#include "console/program.h"
#include "lsp/server.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  platform::OccupyStandardDescriptors();
  const Options options = ParseOptions(argc, argv);
  switch (options.mode) {
    case RunMode::kHelp:
      std::fputs(kHelpText, stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case RunMode::kVersion:
      std::fputs(kVersionText, stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case RunMode::kBadUsage:
      platform::TellUser(options.error + " (see dezazur --help)");
      return 2;
    case RunMode::kConsole:
      RunProgram(argv, ConsoleRunOf(options));
    case RunMode::kLsp:
      lsp::RunLanguageServerProgram(argc, argv);
    default:
      RunBatchProgram(argc, argv, options);
  }
}
