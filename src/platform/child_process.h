// Programs this one runs: a child process started, waited for and its exit
// status told, for the tools a mode hands its work to (the DOS compiler of
// --exe).
#pragma once

#include <string>
#include <vector>

namespace platform {

/// Runs the program at the path args[0] with args as its arguments, in the
/// folder, standard input on /dev/null, standard output and error written
/// to the file log (made or emptied, mode 0600), and waits for it. Returns
/// its exit code; 128 + the signal's number when a signal ended it; 127 when
/// it could not be started (the reason in the log, when the log could be
/// made); -1 when no process could be made or waited for (errno says why).
int RunProgram(const std::vector<std::string>& args, const std::string& folder,
               const std::string& log);

}  // namespace platform
