// The process around the emulated PC: which front end runs, the signals that
// end a run, and the one way out.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

enum class Session {
  kConsole,  // the program's own run: a front end for the screen and keys
  kBatch,    // a command-line mode: no screen, no keys, no screen dump at exit
  kServer,   // a server on standard input and output (the language server):
             // as a batch session, and a reader gone (a closed pipe) is a
             // failed write, never a signal that ends the process
};

/// Makes sure that descriptors 0, 1 and 2 are in use before anything opens a
/// file, so that no file the program opens (a .PLW's temporary, an audio
/// file) becomes standard output or error by chance. A closed one is opened
/// on /dev/null the wrong way round (standard input write-only, output and
/// error read-only), so that reading or writing it still fails as on a
/// closed descriptor. Call first in main.
void OccupyStandardDescriptors();

/// Sets up the host: the front end (interactive when stdin and stdout are both
/// terminals, headless otherwise, none for a batch session), and the signal
/// thread (SIGINT, SIGTERM and SIGHUP raise the quit request, Ctrl-Z stops
/// where a job-control shell can continue, SIGQUIT and the other signals that
/// end a process end it with the terminal restored). Call once,
/// before any other thread starts.
void StartHost(int argc, char** argv, Session session);

/// The console screen is being drawn: start the full-screen view.
void ShowFullScreen();

/// A line of code-page-437 text for a console run without the full-screen
/// view (standard input or output no terminal): written to standard output,
/// in order, before the final screen. Nothing in a full-screen or batch run.
/// Never blocks: it may be called under the interrupt gate.
void PlainLine(std::string_view text);

/// Ends the process with the exit code, in order: the tick thread stops, the
/// speaker is silenced and the sound device closed, the terminal is restored,
/// then (console sessions) the used rows of the final screen are printed to
/// standard output, high intensity as bold when it is a terminal. A named
/// temporary file still open is removed.
[[noreturn]] void Halt(int code);

/// The command line: the number of parameters and parameter n (1-based), as
/// given to StartHost (or SetCommandLine in tests).
int ParamCount();
const char* ParamStr(int n);
void SetCommandLine(int argc, char** argv);

/// False once a write to standard output has failed; the first time, says
/// why on standard error (a closed pipe quietly). Call it right after the
/// writes, while errno still holds the reason. Halt turns an exit code of 0
/// into 1 when it is false.
bool StandardOutputOk();

/// Tells the user of the command line what went wrong (or a warning): the
/// line "dezazur: TEXT" on standard error.
void TellUser(std::string_view text);

/// True when standard error is a terminal (where a batch mode may draw a
/// progress line).
bool StandardErrorIsTerminal();

}  // namespace platform
