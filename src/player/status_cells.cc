/*
 * The routines read the player's globals when called, build character and attribute pairs and
 * store them through Cell, then report the change to the video layer. Only WatchFrame is changed
 * here. With no page, both the store and the report are skipped.
 */
#include "player/status_cells.h"

#include <cstring>

#include "platform/pc/video.h"
#include "player/player_state.h"
#include "player/player_tables.h"

uint8_t WatchFrame = 1;

namespace {

// The cell (column, row) of the text page: offset (row - 1) * 160 +
// (column - 1) * 2, character first, attribute second.
uint8_t* Cell(int column, int row) {
  // The null test comes before the offset is added, because a null base plus an offset would no
  // longer test as null in the callers.
  uint8_t* page = GetPlayerScreen().cells;
  return page ? page + platform::CellOffset(column, row) : nullptr;
}

void PutText(int column, int row, const char* text, int length, uint8_t attr) {
  uint8_t* p = Cell(column, row);
  if (!p) return;
  for (int i = 0; i < length; ++i) {
    *p++ = static_cast<uint8_t>(text[i]);
    *p++ = attr;
  }
  platform::MarkVideoChanged();
}

}  // namespace

std::array<char, 5> FourWide(uint16_t value) {
  std::array<char, 5> text{};
  unsigned rest = value % 10000u;
  for (int i = 3; i >= 0; --i) {
    // The last digit is never blanked, so 0 gives "   0". Inner zeros stay because higher digits
    // are still in rest: 100 yields 0, 0, 1, then a blank.
    const bool blank = rest == 0 && i < 3;
    text[i] = blank ? ' ' : static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  return text;
}

void ShowPosition() {
  uint8_t* p = Cell(kPositionColumn, kPositionRow);
  if (!p) return;
  // Four characters, interleaved with the attribute, stored as one block.
  const std::array<char, 5> digits = FourWide(Position);
  uint8_t block[kPositionWidth * 2];
  for (int i = 0; i < kPositionWidth; ++i) {
    block[i * 2] = static_cast<uint8_t>(digits[i]);
    block[i * 2 + 1] = kPositionAttr;
  }
  std::memcpy(p, block, sizeof block);
  platform::MarkVideoChanged();
}

void ShowPlayState() {
  PutText(kPlayStateColumn, kPlayStateRow, PlayStateText[Playing ? 1 : 0], kPlayStateLength,
          kStateAttr);
  // This runs even without a text page, since PutText's early return ends only PutText.
  if (const auto tell = GetPlayerScreen().play_state) tell(Playing);
}

void ShowSpeedName() {
  // Speeds count from 1 and the names from 0, so speed 0 would index entry -1.
  if (Speed < HYPERFAST || Speed > HYPERSLOW) return;
  PutText(kSpeedNameColumn, kSpeedNameRow, SpeedNames[Speed - 1].data(), kSpeedNameLength,
          kStateAttr);
}

void StepWatch() {
  // The frame advances before the copy and even without a page; after 7 comes 0.
  WatchFrame = (WatchFrame + 1) % kWatchFrames;
  if (uint8_t* p = Cell(kWatchColumn, kWatchRow)) {
    std::memcpy(p, WatchFrameTable[WatchFrame], kWatchWidth * 2);
    platform::MarkVideoChanged();
  }
}
