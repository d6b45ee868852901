#include "machine/play_range.h"

#include <cstdlib>

#include "compiler/source_lines.h"
#include "machine/tune_load.h"
#include "player/controls.h"
#include "player/phase_table.h"
#include "player/status_cells.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"
#include "tune/phase_lines.h"

namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The command line's numbers are checked to fit 64 bits when they are read.
int64_t Number(std::string_view text) {
  return std::strtoll(std::string(text).c_str(), nullptr, 10);
}

// What to change in a refused range, in the words of every road that sets
// one (the command line's bounds, the editor's play from a line).
std::string RangeAdvice(int64_t b, int64_t e) {
  const std::string last = std::to_string(PhaseCount);
  if (PhaseCount < 2) return "a tune of " + last + " phase has no range to play";
  if (b < 1) return "phases count from 1: begin at 1 or later";
  if (e > PhaseCount) return "the tune ends at phase " + last + ": end there or earlier";
  if (e == PhaseCount) {
    return "nothing plays after the last phase, " + last + ": begin at phase " +
           std::to_string(PhaseCount - 1) + " or earlier";
  }
  return "begin before phase " + std::to_string(e) + ", or end after phase " + std::to_string(b) +
         " (at " + last + " the latest)";
}

}  // namespace

bool IsRangeBound(std::string_view text) {
  if (text.size() >= 2 && text[0] == ':') return true;
  if (text.size() >= 2 && text[0] == '@')
    return AllDigits(text.substr(1)) && Number(text.substr(1)) >= 1;
  return AllDigits(text) && text.size() <= 18;
}

bool ResolveRangeBound(const std::string& text, int64_t* phase, std::string* why) {
  if (text[0] == ':') {
    const std::string label = UpperStr(text);
    const uint16_t value = LabelValueIn(RunLabels, label);
    if (value == 0) {
      *why = "no label " + CutForMessage(label) + " in the tune";
      return false;
    }
    *phase = value;
    return true;
  }
  if (text[0] == '@') {
    const int64_t line = Number(std::string_view(text).substr(1));
    const uint16_t first =
        line > UINT32_MAX ? 0
                          : FirstPhaseAtLine(static_cast<uint32_t>(line), PhaseCount, PhaseLine);
    if (first == 0) {
      *why = "no phase at or after line " + std::to_string(line);
      return false;
    }
    *phase = first;
    return true;
  }
  *phase = Number(text);
  return true;
}

bool ApplyPlayRange(const std::string& begin_text, const std::string& end_text, std::string* why) {
  if (begin_text.empty() && end_text.empty()) return true;
  int64_t b = PlimaBeginPos(), e = PlimaEndPos();
  if (!begin_text.empty() && !ResolveRangeBound(begin_text, &b, why)) {
    *why = "--begin " + CutForMessage(begin_text) + ": " + *why;
    return false;
  }
  if (!end_text.empty() && !ResolveRangeBound(end_text, &e, why)) {
    *why = "--end " + CutForMessage(end_text) + ": " + *why;
    return false;
  }
  if (b < 1 || b >= e || e > PhaseCount) {
    *why = "the play range " + std::to_string(b) + ".." + std::to_string(e) +
           " is not within 1 <= begin < end <= " + std::to_string(PhaseCount) + ": " +
           RangeAdvice(b, e);
    return false;
  }
  // As the range editor leaves them: each bound stored, then shown.
  SetPlimaBeginPos(static_cast<uint16_t>(b));
  WriteAt(kBeginColumn, kRangeRow, NumStr(PlimaBeginPos(), kRangeWidth));
  SetPlimaEndPos(static_cast<uint16_t>(e));
  WriteAt(kEndColumn, kRangeRow, NumStr(PlimaEndPos(), kRangeWidth));
  // Playing from a chosen point: a begin given starts there, as "R" would.
  if (!begin_text.empty()) RestartPlima();
  return true;
}
