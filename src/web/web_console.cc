// The console of a page: the operator screen of the console run, drawn by
// the console's own code into the instance's video memory (80 × 25 cells of
// a code-page-437 byte and an attribute byte), on the instance whose player
// dz_player_open opened. The page reads the cells (dz_console_cells) and
// passes the console's keys in one at a time (dz_console_key): no loop waits
// for a key, so the range editor's fields, which block in the program, are
// typed on the page and taken here as the editor takes them
// (dz_console_field).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/compile_target.h"
#include "console/command_loop.h"
#include "console/recompile_on_save.h"
#include "console/screen_layout.h"
#include "machine/source_name.h"
#include "machine/tune_load.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_watch.h"
#include "platform/pc/cp437.h"
#include "platform/pc/gate.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/video.h"
#include "player/controls.h"
#include "player/phase_table.h"
#include "player/status_cells.h"
#include "toolkit/credits.h"
#include "toolkit/screen.h"
#include "toolkit/text.h"
#include "tune/phase.h"

namespace {

// The cells the player and the range editor own in the status window, kept
// across the drawing of the screen: (column, row, width).
struct Cells {
  int column, row, width;
};
constexpr Cells kPlayerCells[] = {{kPositionColumn, kPositionRow, kPositionWidth},
                                  {kPlayStateColumn, kPlayStateRow, 4},
                                  {kSpeedNameColumn, kSpeedNameRow, 9},
                                  {kWatchColumn, kWatchRow, kWatchWidth},
                                  {9, 4, 8},
                                  {46, 2, 4},
                                  {58, 2, 4}};

uint8_t* Page() { return platform::VideoPage(platform::kColorVideoSegment); }

// The range editor's refusal, as its field says it on row 23.
void SayRefused(int32_t lo, int32_t hi) {
  WriteHiAt(3, 23,
            PadStr("Out of range: " + std::to_string(lo) + " to " + std::to_string(hi) +
                       " only. Correct it and hit [ENTER].",
                   75));
}

}  // namespace

extern "C" {

/// The console screen over the open player, as the console run draws it at
/// its start: the frames and the menu, the source's name, the compile's log
/// in the log window (a compile of the source into a table of its own: the
/// player's tables stay as they are) and the player's cells as the player
/// drew them.
void dz_console_draw(const char* source) {
  uint8_t kept[platform::kVideoPageBytes];
  std::copy_n(Page(), platform::kVideoPageBytes, kept);
  SetSourceName(source);
  DrawConsoleScreen();
  WriteAt(3, 2, PadStr(platform::ShownName(SourceName), 33));
  {
    static std::vector<PlimaPhase> table;
    table.assign(kPhaseTableSize, PlimaPhase{});
    uint16_t count = 0;
    LoadTuneInto(SourceName, {.table = table.data(), .count = &count},
                 {.compile = {.output = {}}, .import = RunImportSettings()});
  }
  {
    platform::InterruptsOff gate;
    for (const Cells& c : kPlayerCells) {
      const int at = platform::CellOffset(c.column, c.row);
      std::copy_n(kept + at, c.width * 2, Page() + at);
    }
  }
  // Every edit of the page is a save the console sees, as with --watch.
  StopRecompileOnSave();
  StartRecompileOnSave(true);
  ShowOptionsMenu();
}

/// The text page: 4000 bytes, cell (column, row) at (row − 1) × 160 +
/// (column − 1) × 2.
const uint8_t* dz_console_cells() { return Page(); }

/// One of the console's keys (a PC key code): what the command loop does
/// with it, then the menu again as the loop's next turn draws it. B and E
/// give 1 when the field may be edited (the page then asks for the value),
/// 0 when the tune has no range to edit (the bell, as the program rings it).
/// Q ends the run as the program ends it: playing off, the tick unhooked,
/// the closing screen, and the instance's exit (the call throws the exit
/// to its caller; the cells stay readable).
int dz_console_key(int code) {
  const uint8_t key = static_cast<uint8_t>(platform::AsciiUpper(static_cast<char>(code)));
  if (key == 'B' || key == 'E') {
    const int32_t lo = key == 'B' ? 1 : PlimaBeginPos() + 1;
    const int32_t hi = key == 'B' ? PlimaEndPos() - 1 : PhaseCount;
    return lo <= hi ? 1 : 0;
  }
  if (key == 'Q') {
    SetPlima(OFF);
    LinkPlima(OFF);
    ShowCredits();
    ExitProgram(0);
  }
  DoCommand(key);
  ShowOptionsMenu();
  return 1;
}

/// The value typed into the B (which 0) or E (which 1) field, as the field
/// editor takes it on Enter: in the range, the bound set and shown; outside,
/// row 23 says the range and 0 is given (the field stays open).
int dz_console_field(int which, int value) {
  const int32_t lo = which == 0 ? 1 : PlimaBeginPos() + 1;
  const int32_t hi = which == 0 ? PlimaEndPos() - 1 : PhaseCount;
  if (value < lo || value > hi) {
    SayRefused(lo, hi);
    return 0;
  }
  if (which == 0) {
    SetPlimaBeginPos(static_cast<uint16_t>(value));
    WriteAt(46, 2, NumStr(PlimaBeginPos(), 4));
  } else {
    SetPlimaEndPos(static_cast<uint16_t>(value));
    WriteAt(58, 2, NumStr(PlimaEndPos(), 4));
  }
  ShowOptionsMenu();
  return 1;
}

/// The page wrote the source file again: the watch's save, compiled as the
/// console run with --watch compiles a save while the tune plays (the new
/// tune swapped in, or the old one kept; row 18 says which). 1 when the new
/// tune plays.
int dz_console_recompile() {
  platform::TellWatchedFileSaved();
  const bool compiled = TakeSave() && RecompileWhilePlaying();
  ShowOptionsMenu();
  return compiled ? 1 : 0;
}

}  // extern "C"
