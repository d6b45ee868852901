// The numeric field editor: a one-line field with a cursor, insert and
// overwrite modes and a few editing keys, which returns only when Enter is
// pressed on a text whose value lies within the limits.
#pragma once

#include <cstdint>
#include <string>

/// Edits text in the field of width characters at (x, y) of the window until
/// Enter is pressed while lo <= StrToNum(text) <= hi. Accepts "-", "." and the
/// digits; Home, End, Left, Right, Ins, Del, Backspace and Ctrl-Y edit. With
/// lo > hi no value can be accepted and it returns at once, text unchanged.
/// When the run is asked to end (the quit request) it returns with the text
/// it was given.
void EditNumber(int x, int y, int width, std::string* text, int32_t lo, int32_t hi);
