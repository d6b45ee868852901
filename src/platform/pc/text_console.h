// The PC console unit: a text window on the 80 x 25 page, a cursor, a current
// attribute, and a text writer with the control characters of the BIOS
// teletype (7 bell, 8 backspace, 10 line feed, 13 carriage return).
//
// Positions given to and returned by these routines are 1-based and relative
// to the current window. Text that passes the window's right edge wraps to the
// start of the next line; a line feed on the window's bottom line scrolls the
// window up by one line, leaving a blank line in the current attribute. Only
// foreground code uses the cursor, the window and the attribute; the tick
// writes its cells straight into video memory.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

constexpr char kBell = 7;

/// Sets the text window to columns x1..x2, rows y1..y2 of the screen and moves
/// the cursor to its top-left corner. An invalid rectangle is ignored.
void Window(int x1, int y1, int x2, int y2);
/// Fills the window with blanks in the current attribute; cursor to (1, 1).
void ClrScr();
/// Moves the cursor to (x, y) of the window; a position outside it is ignored.
void GotoXY(int x, int y);
int WhereX();
int WhereY();

uint8_t TextAttr();
void SetTextAttr(uint8_t attr);
/// Sets (HighVideo) or clears (LowVideo) bit 3 of the attribute.
void HighVideo();
void LowVideo();

/// Writes the bytes at the cursor in the current attribute.
void Write(std::string_view text);
/// Writes the bytes, then a line end (CR LF).
void WriteLn(std::string_view text = {});

/// The cursor as an absolute screen cell, for the terminal front end.
void CursorCell(int* column, int* row);

/// Receives every byte the writer is given, as given; for the batch modes,
/// which print the log as lines instead of showing a screen. Null: none.
using OutputTap = void (*)(std::string_view bytes);
void SetOutputTap(OutputTap tap);

/// Rings the bell of the user's terminal (character 7, and the range
/// editor's refusal) through the hook the host installs at start; without
/// one the bell is silent.
void RingBell();
using BellHook = void (*)();
void SetBellHook(BellHook hook);

/// Back to the start state: blank page (attribute 07h), whole-screen window,
/// cursor at (1, 1), attribute 07h. For start-up and for tests.
void ResetTextConsole();

}  // namespace platform
