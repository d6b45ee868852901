// The language server for ".MUS" sources (dezazur --lsp): the Language
// Server Protocol 3.17 on standard input and output.
//
// One foreground loop takes each message in turn (the reader thread frames
// them, inbox.h), dispatches it by its method through one table and answers
// every request, with a result or the protocol's error; it also tells the
// client the lines the player plays. Nothing the client sends ends the
// server but `exit`, or the end of standard input (the client gone); a
// write that fails (the client gone) ends it too. It always ends with the
// player stopped and the speaker silent.
#pragma once

#include <string>

namespace lsp {

/// Serves until the end; returns the exit code: 0 after shutdown and exit,
/// 1 for an end without shutdown.
int RunLanguageServer();

/// Handles one message's bytes (the loop's step, for tests).
void HandleMessage(const std::string& body);

/// The whole server run: the host as a server, the modules, the loop; ends
/// the process with the loop's exit code.
[[noreturn]] void RunLanguageServerProgram(int argc, char** argv);

}  // namespace lsp
