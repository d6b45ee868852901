// The keys of the terminal, read through curses and handed to the PC's key
// buffer as the keyboard would give them (terminal_keys.h).
#pragma once

// Last: term.h defines a macro for every terminfo capability name.
#include "platform/terminal/curses_library.h"

namespace platform {

/// The keys the terminal has, without waiting, as long as the key buffer
/// has room for them: into the key buffer, the quit key as SIGINT and the
/// suspend key as SIGTSTP. True when one of them asks for the whole screen
/// to be drawn again (Ctrl-L, a resize).
bool ReadTerminalKeys(const CursesCalls& c);

}  // namespace platform
