// The process around the emulated PC: which front end runs, the signals that
// end a run, and the one way out.
#pragma once

#include <cstdint>

namespace platform {

enum class Session {
  kConsole,  // the program's own run: a front end for the screen and keys
  kBatch,    // a command-line mode: no screen, no keys, no screen dump at exit
};

/// Sets up the host: the front end (interactive when stdin and stdout are both
/// terminals, headless otherwise, none for a batch session), and the signal
/// thread (SIGINT, SIGTERM and SIGHUP raise the quit request). Call once,
/// before any other thread starts.
void StartHost(int argc, char** argv, Session session);

/// The console screen is being drawn: start the full-screen view.
void ShowFullScreen();

/// Ends the process with the exit code, in order: the tick thread stops, the
/// speaker is silenced and the sound device closed, the terminal is restored,
/// then (console sessions) the used rows of the final screen are printed to
/// standard output, high intensity as bold when it is a terminal.
[[noreturn]] void Halt(int code);

/// The command line: the number of parameters and parameter n (1-based), as
/// given to StartHost (or SetCommandLine in tests).
int ParamCount();
const char* ParamStr(int n);
void SetCommandLine(int argc, char** argv);

/// True when standard error is a terminal (where a batch mode may draw a
/// progress line).
bool StandardErrorIsTerminal();

}  // namespace platform
