#include "cli/render_report.h"

#include <cstdio>
#include <string>

#include "cli/batch_start.h"
#include "machine/source_name.h"
#include "platform/files/dos_path.h"
#include "platform/files/standard_input.h"
#include "platform/process.h"
#include "player/controls.h"

bool ToStandardOutput(const Options& options) { return options.output == "-"; }

std::string OutputShown(const Options& options) {
  return ToStandardOutput(options) ? "standard output" : options.output;
}

void CannotWrite(const std::string& path, const std::string& why) {
  platform::TellUser("cannot write " + path + ": " + why);
}

bool OutputIsTheSource(const std::string& output) {
  if (output == "-" || platform::IsStandardInput(SourceName) ||
      !platform::SameFile(platform::HostPath(SourceName), output)) {
    return false;
  }
  CannotWrite(output, "it is the source");
  return true;
}

void SayHowTheRenderEnded(const Options& options, double seconds, bool ended) {
  if (BatchQuiet()) return;
  const std::string shown = OutputShown(options);
  if (ended) {
    // Playing stopped where the position stands: on the end phase, or at
    // the end of a range played once.
    std::fprintf(stderr, "rendered %.1f s to %s: %s\n", seconds, shown.c_str(),
                 PlimaAtEndPhase() ? "the tune ended" : "the play range ended");
  } else {
    std::fprintf(stderr, "rendered %.1f s to %s: stopped after %g s (the tune plays on)\n", seconds,
                 shown.c_str(), options.seconds);
  }
}
