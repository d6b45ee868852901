#include "console/batch/render_report.h"

#include <cstdio>
#include <string>

#include "console/batch/batch_start.h"

void SayHowTheRenderEnded(const Options& options, double seconds, bool ended) {
  if (BatchQuiet()) return;
  const std::string shown = options.output == "-" ? "standard output" : options.output;
  if (ended) {
    std::fprintf(stderr, "rendered %.1f s to %s: the tune ended\n", seconds, shown.c_str());
  } else {
    std::fprintf(stderr, "rendered %.1f s to %s: stopped after %g s (the tune plays on)\n", seconds,
                 shown.c_str(), options.seconds);
  }
}
