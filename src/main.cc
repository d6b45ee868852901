// The command line decides the run: the console, or one of the batch modes.
#include <cstdio>
#include <cstdlib>

#include "cli/batch.h"
#include "cli/command_line.h"
#include "console/program.h"
#include "platform/process.h"
// The web build's program without the language server leaves it out.
#ifndef DEZAZUR_WITHOUT_LANGUAGE_SERVER
#include "lsp/server.h"
#endif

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
#ifndef DEZAZUR_WITHOUT_LANGUAGE_SERVER
      lsp::RunLanguageServerProgram(argc, argv);
#else
      platform::TellUser("this build has no language server");
      return 2;
#endif
    default:
      RunBatchProgram(argc, argv, options);
  }
}
