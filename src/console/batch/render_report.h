// What a render says on standard error when it is done, for every kind of
// file it writes.
#pragma once

#include "console/command_line.h"

/// Says (unless quiet) how a render of that many seconds ended: "rendered
/// 52.7 s to OUT: the tune ended", or that it stopped at the limit.
void SayHowTheRenderEnded(const Options& options, double seconds, bool ended);
