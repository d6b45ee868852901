// What the terminal is, asked before the view starts: its terminfo entry
// (read without starting curses, so nothing is printed and the screen is
// left as it is) and a UTF-8 LC_CTYPE for curses' wide characters.
#pragma once

#include <string>

// Last: term.h defines a macro for every terminfo capability name.
#include "platform/terminal/curses_library.h"

namespace platform {

// What the terminal's terminfo entry says, read without starting curses:
// the video mode is asked for at start-up, before the view may clear the
// screen, and setupterm prints nothing.
struct TerminalProbe {
  std::string type;  // the terminfo name newterm gets
  bool colour = false;
};

/// True when the current terminfo entry has the string capability.
bool HasString(const CursesCalls& c, const char* cap);

/// The terminal's own entry when it can drive the view, else the first
/// fallback that exists. NO_COLOR (set and not empty) asks for no colours:
/// the display is then the monochrome one. Without the terminal library:
/// vt100 without colours (the view will not start).
TerminalProbe ProbeTerminal(const CursesCalls* curses);

/// Sets LC_CTYPE alone to the user's UTF-8 locale, else C.UTF-8, for
/// curses' conversion of wide characters.
void UseUtf8Ctype();

}  // namespace platform
