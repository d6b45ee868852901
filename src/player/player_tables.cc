#include "player/player_tables.h"

#include <array>

// Columns: C, C+, D, D+, E, F, F+, G, G+, A, B (B flat), H (B natural).
const uint16_t FreqTable[kOctaves][kNotesPerOctave] = {
    {65, 69, 73, 78, 82, 87, 92, 98, 104, 110, 116, 123},
    {131, 138, 146, 155, 164, 174, 185, 196, 207, 219, 233, 246},
    {261, 277, 293, 310, 329, 348, 369, 391, 414, 439, 465, 493},
    {522, 553, 586, 621, 658, 697, 738, 782, 829, 878, 930, 985},
    {1044, 1106, 1172, 1242, 1315, 1394, 1476, 1564, 1657, 1756, 1860, 1971},
    {2088, 2212, 2344, 2483, 2631, 2787, 2953, 3128, 3314, 3512, 3720, 3942},
};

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
