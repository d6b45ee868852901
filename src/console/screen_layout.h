// The console screen: three frames stacked from top to bottom, the status
// window (rows 1-5), the log window (rows 6-16) and the options window
// (rows 17-24), with their titles, rules, joints and labels, and the options
// menu that is redrawn before every key. The live values in the status window
// are written by the player and the range editor at the cells they own.
#pragma once

/// Clears the whole screen and draws the fixed parts; once per run.
void DrawConsoleScreen();
/// A vertical separator in column x from row y down to row y + count + 1:
/// "╤" (double top) or "┬", count times "│", then "┴".
void DrawColumnRule(int x, int y, int count, bool double_top);
/// Redraws the menu and the prompt; the cursor waits at column 58 of row 23.
void ShowOptionsMenu();
/// The item's first character (its key) in high intensity, then ")" and the
/// rest of the text in normal intensity.
void WriteMenuItem(int x, int y, const char* text);
