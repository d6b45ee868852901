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
/// it was given. `refused`, when given, is told each Enter that the value
/// does not pass (to say why where the caller shows it); the cursor is put
/// back into the field afterwards.
void EditNumber(int x, int y, int width, std::string* text, int32_t lo, int32_t hi,
                void (*refused)(int32_t lo, int32_t hi) = nullptr);

/// The field between two keys: its text, the cursor's place in the text
/// (0 .. size, the column x + cursor), insert or overwrite mode.
struct NumberField {
  std::string text;
  int cursor = 0;
  bool insert = false;
};

/// What a key did to the field, for the drawing.
struct FieldKeyResult {
  bool cleared = false;  // Ctrl-Y: the whole field is blanked before the text is drawn
  bool enter = false;    // the key asks for the value to be taken
};

/// One key of the field editor, a pure function of the key and the field: a
/// character code, or (extended) the scan code that followed a 0.
FieldKeyResult HandleNumberKey(NumberField* field, int width, bool extended, uint8_t key);
