#include "player/player_tables.h"

#include <array>

// The speed names of the phase record, blank-padded to the field.
const std::array<SpeedNameField, kSpeedCount> SpeedNames = [] {
  std::array<SpeedNameField, kSpeedCount> fields{};
  for (int s = 0; s < kSpeedCount; ++s) {
    for (int i = 0; i < kSpeedNameLength; ++i) {
      fields[s][i] = i < static_cast<int>(kSpeedNames[s].size()) ? kSpeedNames[s][i] : ' ';
    }
  }
  return fields;
}();

const char PlayStateText[2][kPlayStateLength + 1] = {"STOP", "PLAY"};

// DBh is the full block of code page 437, B1h the medium shade; 1Eh is yellow
// on blue. One frame a row, as the watch shows it.
#define BLOCK 0xDB, 0x1E
#define SHADE 0xB1, 0x1E
// clang-format off
const uint8_t WatchFrameTable[kWatchFrames][kWatchFrameCells * 2] = {
    {BLOCK, SHADE, SHADE, SHADE, SHADE, SHADE, SHADE, SHADE},
    {SHADE, BLOCK, SHADE, SHADE, SHADE, SHADE, SHADE, SHADE},
    {SHADE, SHADE, BLOCK, SHADE, SHADE, SHADE, SHADE, SHADE},
    {SHADE, SHADE, SHADE, BLOCK, SHADE, SHADE, SHADE, SHADE},
    {SHADE, SHADE, SHADE, SHADE, BLOCK, SHADE, SHADE, SHADE},
    {SHADE, SHADE, SHADE, SHADE, SHADE, BLOCK, SHADE, SHADE},
    {SHADE, SHADE, SHADE, SHADE, SHADE, SHADE, BLOCK, SHADE},
    {SHADE, SHADE, SHADE, SHADE, SHADE, SHADE, SHADE, BLOCK},
};
// clang-format on
#undef BLOCK
#undef SHADE
