// The player's live status cells in the console's status window: the current
// phase number, the play range's bounds, the play state, the speed name and
// the tick watch. Their places here are the one screen map of these cells:
// the player, the range editor, the start-up's play range and the console's
// labels beside them read them.
//
// The tick writes these cells, so they bypass the text writer: each routine
// stores characters and attribute bytes straight into the text page at
// the program's text page (PlayerScreen.cells), at fixed cells, with fixed attributes, and never
// uses the cursor, the window or the current attribute. Callers hold the interrupt gate (the tick
// always does). Nothing here allocates. Without a text page (the player library) they write
// nothing.
#pragma once

#include <array>
#include <cstdint>

/// The cells, (column, row) of their first cell, and their attributes.
constexpr int kPositionColumn = 75, kPositionRow = 2, kPositionWidth = 4;
/// The play range's first and last phase, 4 wide each (the range editor's
/// fields), on the position's row.
constexpr int kBeginColumn = 46, kEndColumn = 58, kRangeRow = kPositionRow, kRangeWidth = 4;
constexpr int kPlayStateColumn = 28, kPlayStateRow = 4;
constexpr int kSpeedNameColumn = 42, kSpeedNameRow = 4;
constexpr int kWatchColumn = 73, kWatchRow = 4, kWatchWidth = 6;
constexpr uint8_t kPositionAttr = 0x07;  // light grey on black
constexpr uint8_t kStateAttr = 0x0F;     // bright white on black

/// A number as the status window shows it: right-aligned in 4 characters
/// with leading blanks, a value above 9999 keeping its last four digits (the
/// toolkit's NumStr with width 4); NUL-terminated.
std::array<char, 5> FourWide(uint16_t value);

/// The watch frame shown last, 0..7; 1 at start, never reset.
extern uint8_t WatchFrame;

/// Position, right-aligned in columns 75..78 of row 2 with leading blanks
/// (a value above 9999 keeps its last four digits), attribute 07h.
void ShowPosition();
/// The PlayStateText word for Playing in columns 28..31 of row 4, 0Fh.
void ShowPlayState();
/// The SpeedNames entry for Speed in columns 42..50 of row 4, 0Fh. A speed
/// outside 1..6 has no name and leaves the cells as they are.
void ShowSpeedName();
/// Moves WatchFrame on by one (modulo 8) and copies cells 1..6 of that frame
/// to columns 73..78 of row 4; cells 7 and 8 of a frame are never shown.
void StepWatch();
