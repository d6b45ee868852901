// Text screen drawing: texts at a position in normal or high intensity,
// frames from a descriptor of their characters, rules across a frame, and the
// display type that fixes where the text page lies.
//
// Everything here goes through the text console (cursor, window, attribute);
// only VideoBuffer and VideoSeg point at the page itself, for the player's
// status cells, which the tick writes without the cursor.
#pragma once

#include <cstdint>
#include <string_view>

/// The text page: B800h:0000 on a colour display, B000h:0000 on a monochrome
/// one; set once at the toolkit's start.
extern uint8_t* VideoBuffer;
extern uint16_t VideoSeg;

/// The standard frame, clockwise from the top-left corner: double lines along
/// the top and left, single along the right and bottom ("╔═╕│┘─╙║").
extern const char StdBoxFrame[];

/// Moves the cursor to (column, row) of the window and writes the text in the
/// current attribute.
void WriteAt(int column, int row, std::string_view text);
/// As WriteAt in high intensity; the intensity bit is off afterwards, whatever
/// it was before.
void WriteHiAt(int column, int row, std::string_view text);
/// Draws a frame with corners at columns x1, x2 and rows y1, y2, interior
/// filled with the 9th character of the descriptor or blanks. A descriptor of
/// fewer than 8 characters draws nothing.
void DrawBox(int x1, int y1, int x2, int y2, std::string_view frame);
void DrawStdBox(int x1, int y1, int x2, int y2);
/// "╟", x2 - x1 - 1 times "─", "┤" on the row from column x1.
void DrawRule(int x1, int x2, int row);
/// True unless the video mode is 7 (monochrome text).
bool IsColorDisplay();

/// The video half of the toolkit's start: VideoBuffer and VideoSeg by the
/// display type.
void InitScreen();
