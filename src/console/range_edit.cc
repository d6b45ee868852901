#include "console/range_edit.h"

#include <string>

#include "platform/pc/text_console.h"
#include "player/controls.h"
#include "player/phase_table.h"
#include "player/status_cells.h"
#include "toolkit/edit_number.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"
#include "tune/phase.h"

namespace {

// A tune of fewer than two phases has no range to edit: the limits admit no
// value, so the key rings the bell and the editor is not entered.
bool Editable(int32_t lo, int32_t hi) {
  if (lo <= hi) return true;
  platform::RingBell();
  return false;
}

// A value the field does not take is said on the prompt row, where the
// menu's prompt comes back once a value is taken.
void SayRefused(int32_t lo, int32_t hi) {
  WriteHiAt(3, 23,
            PadStr("Out of range: " + std::to_string(lo) + " to " + std::to_string(hi) +
                       " only. Correct it and hit [ENTER].",
                   75));
}

}  // namespace

void EditBegin() {
  const int32_t lo = 1, hi = static_cast<int32_t>(PlimaEndPos()) - 1;
  if (!Editable(lo, hi)) return;
  std::string text = std::to_string(PlimaBeginPos());
  EditNumber(kBeginColumn, kRangeRow, kRangeWidth, &text, lo, hi, SayRefused);
  SetPlimaBeginPos(static_cast<uint16_t>(StrToNum(text)));
  WriteAt(kBeginColumn, kRangeRow, NumStr(PlimaBeginPos(), kRangeWidth));
}

void EditEnd() {
  const int32_t lo = static_cast<int32_t>(PlimaBeginPos()) + 1, hi = PhaseCount;
  if (!Editable(lo, hi)) return;
  std::string text = std::to_string(PlimaEndPos());
  EditNumber(kEndColumn, kRangeRow, kRangeWidth, &text, lo, hi, SayRefused);
  SetPlimaEndPos(static_cast<uint16_t>(StrToNum(text)));
  WriteAt(kEndColumn, kRangeRow, NumStr(PlimaEndPos(), kRangeWidth));
}
