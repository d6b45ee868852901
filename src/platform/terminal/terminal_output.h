// What the terminal is sent: the looks of the 256 PC attributes, set up in
// curses (its colour pairs and attributes) and as the terminal's own
// sequences for frames sent without curses (frame_changes.h); a cell drawn
// through curses; bytes written to the terminal whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/terminal/frame_changes.h"
#include "platform/terminal/terminal_keys.h"

// Last: term.h defines a macro for every terminfo capability name.
#include "platform/terminal/curses_library.h"

namespace platform {

/// How curses shows a cell of one attribute.
struct CellLook {
  attr_t attrs = A_NORMAL;
  short pair = 0;
  bool invisible = false;
};
using CellLooks = std::array<CellLook, 256>;

/// Starts curses' colours when the terminal has them (colour: the probe
/// found them wanted and settable) and sets up the pairs of the scheme it
/// takes; the look of every attribute in *looks. Returns the scheme.
terminal::ColourScheme SetUpColours(const CursesCalls& c, bool colour, CellLooks* looks);

/// The sequences of a frame sent without curses (frame_changes.h), as
/// curses would send them: through tputs, with the entry's padding. False
/// when the terminal needs what only curses does: no UTF-8, no cursor
/// addressing, a look whose sequence the entry lacks, attributes that do
/// not mix with colours, or attributes that take a cell of their own.
bool BuildFrameCodes(const CursesCalls& c, terminal::ColourScheme scheme,
                     terminal::FrameCodes* codes);

/// Draws cell (0-based, row by row) of the screen in curses' picture.
void PutCell(const CursesCalls& c, const CellLooks& looks, int cell, uint8_t character,
             uint8_t attribute);

/// Sends bytes to the terminal whole; a terminal that takes no more ends
/// the frame (as curses does).
void WriteToTerminal(const std::string& bytes);

}  // namespace platform
