#include "player/tune_swap.h"

#include <algorithm>

#include "platform/pc/gate.h"
#include "player/controls.h"
#include "player/phase_table.h"
#include "player/status_cells.h"

namespace {

bool IsRepeat(const PlimaPhase& p) { return IsControl(p, kRepeat); }

}  // namespace

void ReplaceTune(const PlimaPhase* table, uint16_t count) {
  platform::InterruptsOff gate;
  const bool whole_range = BeginPos == 1 && EndPos == PhaseCount;
  std::copy(table, table + kPhaseTableSize, PhaseTable);
  PhaseCount = count;

  if (whole_range || BeginPos < 1 || BeginPos >= EndPos || EndPos > count) {
    BeginPos = 1;
    EndPos = count;
  }
  if (Position > count) {
    Position = static_cast<uint16_t>(BeginPos - 1);
    TicksLeft = 0;
  } else if (Position > 0) {
    // The phase at the position is the new tune's now: the next tick begins
    // it afresh, with its own pitch and length, as a restart begins the
    // range (the position shows one less until then).
    Position = static_cast<uint16_t>(Position - 1);
    TicksLeft = 0;
  }
  uint8_t kept = 0;
  while (kept < RepeatDepth && RepeatStack[kept].ReturnPos <= count &&
         IsRepeat(PhaseTable[RepeatStack[kept].ReturnPos])) {
    ++kept;
  }
  RepeatDepth = kept;

  const PlayerScreen& screen = GetPlayerScreen();
  if (screen.write_at != nullptr) {
    screen.write_at(kPositionColumn, kPositionRow, FourWide(Position).data());
    screen.write_at(kBeginColumn, kRangeRow, FourWide(BeginPos).data());
    screen.write_at(kEndColumn, kRangeRow, FourWide(EndPos).data());
  }
}
