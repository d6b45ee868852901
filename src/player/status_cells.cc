#include "player/status_cells.h"

#include <cstring>

#include "platform/video.h"
#include "player/player.h"
#include "player/player_tables.h"
#include "toolkit/screen.h"

uint8_t WatchFrame = 1;

namespace {

// The cell (column, row) of the text page: offset (row - 1) * 160 +
// (column - 1) * 2, character first, attribute second.
uint8_t* Cell(int column, int row) { return VideoBuffer + platform::CellOffset(column, row); }

void PutText(int column, int row, const char* text, int length, uint8_t attr) {
  uint8_t* p = Cell(column, row);
  for (int i = 0; i < length; ++i) {
    *p++ = static_cast<uint8_t>(text[i]);
    *p++ = attr;
  }
}

}  // namespace

void ShowPosition() {
  // Four characters, interleaved with the attribute, stored as one block.
  uint8_t block[kPositionWidth * 2];
  unsigned value = Position % 10000;
  for (int i = kPositionWidth - 1; i >= 0; --i) {
    const bool blank = value == 0 && i < kPositionWidth - 1;
    block[i * 2] = blank ? ' ' : static_cast<uint8_t>('0' + value % 10);
    block[i * 2 + 1] = kPositionAttr;
    value /= 10;
  }
  std::memcpy(Cell(kPositionColumn, kPositionRow), block, sizeof block);
}

void ShowPlayState() {
  PutText(kPlayStateColumn, kPlayStateRow, PlayStateText[Playing ? 1 : 0], kPlayStateLength,
          kStateAttr);
}

void ShowSpeedName() {
  if (Speed < HYPERFAST || Speed > HYPERSLOW) return;
  PutText(kSpeedNameColumn, kSpeedNameRow, SpeedNames[Speed - 1], kSpeedNameLength, kStateAttr);
}

void StepWatch() {
  WatchFrame = (WatchFrame + 1) % kWatchFrames;
  std::memcpy(Cell(kWatchColumn, kWatchRow), WatchFrameTable[WatchFrame], kWatchWidth * 2);
}
