#include "platform/terminal/frame_changes.h"

#include "platform/pc/cp437.h"
#include "platform/pc/video.h"

namespace platform::terminal {

bool AppendFrameChanges(const uint8_t* shown, const uint8_t* next, int rows, int row, int column,
                        const FrameCodes& codes, std::string* out) {
  const int cells = rows * kScreenColumns;
  const int last = 2 * (cells - 1);
  if (shown[last] != next[last] || shown[last + 1] != next[last + 1]) return false;
  // The cell the terminal writes at next (-1: not known), and the look it
  // writes with (-1: not known). After the last column the cursor is not
  // trusted: a terminal may wrap at once, wait for the next character, or
  // stay.
  int at = -1;
  int look = -1;
  for (int cell = 0; cell < cells; ++cell) {
    const uint8_t character = next[2 * cell];
    const uint8_t attribute = next[2 * cell + 1];
    if (shown[2 * cell] == character && shown[2 * cell + 1] == attribute) continue;
    if (at != cell) codes.move(cell / kScreenColumns, cell % kScreenColumns, out);
    if (look != attribute) {
      *out += codes.looks[attribute];
      look = attribute;
    }
    AppendCp437Utf8(codes.blank[attribute] ? uint8_t{' '} : character, out);
    at = cell % kScreenColumns == kScreenColumns - 1 ? -1 : cell + 1;
  }
  if (look != -1) *out += codes.normal;
  codes.move(row, column, out);
  return true;
}

}  // namespace platform::terminal
