// A frame of the console as the bytes that change the terminal from the
// cells shown to the cells now in video memory: a cursor move before each run
// of changed cells, a cell's look where it differs from the cell before it,
// the characters in UTF-8. The front end sends this in one write for the
// frames of a playing tune (a few cells a tick), where a curses refresh costs
// several times as much; whole repaints stay with curses.
//
// The looks and moves are the terminal's own sequences, looked up by the
// front end in its terminfo entry; kept apart from it so the frame is tested
// as a table.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace platform::terminal {

/// The terminal's sequences a frame is made of.
struct FrameCodes {
  /// Sets the look of attribute byte a from any state the terminal is in.
  std::array<std::string, 256> looks;
  /// Attribute bytes drawn as blanks (the monochrome adapter's black on
  /// black): their characters are not sent.
  std::array<bool, 256> blank{};
  /// The state curses assumes after a refresh; a frame ends in it, so that
  /// the next refresh curses makes starts from the truth.
  std::string normal;
  /// Appends the absolute move of the cursor to row, column (from 0).
  std::function<void(int row, int column, std::string* out)> move;
};

/// Appends to *out the bytes that turn the first `rows` rows of `shown` (a
/// video page: character, attribute) into those of `next`, then put the
/// cursor on row, column (from 0). False, with *out as it was, when the
/// last cell of the rows changed: on many terminals writing it scrolls the
/// screen, which only curses knows how to avoid.
bool AppendFrameChanges(const uint8_t* shown, const uint8_t* next, int rows, int row, int column,
                        const FrameCodes& codes, std::string* out);

}  // namespace platform::terminal
