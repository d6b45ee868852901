#include "tune/pitch.h"

#include <algorithm>
#include <array>

#include "platform/pc/tick.h"
#include "tune/statements.h"

// Columns: C, C+, D, D+, E, F, F+, G, G+, A, B (B flat), H (B natural).
const uint16_t FreqTable[kOctaves][kNotesPerOctave] = {
    {65, 69, 73, 78, 82, 87, 92, 98, 104, 110, 116, 123},
    {131, 138, 146, 155, 164, 174, 185, 196, 207, 219, 233, 246},
    {261, 277, 293, 310, 329, 348, 369, 391, 414, 439, 465, 493},
    {522, 553, 586, 621, 658, 697, 738, 782, 829, 878, 930, 985},
    {1044, 1106, 1172, 1242, 1315, 1394, 1476, 1564, 1657, 1756, 1860, 1971},
    {2088, 2212, 2344, 2483, 2631, 2787, 2953, 3128, 3314, 3512, 3720, 3942},
};

std::string NoteName(uint8_t octave, uint8_t note) {
  const NoteSpelling spelling = SpellNote(note);
  return std::to_string(octave) + spelling.letter + (spelling.raised ? "+" : "");
}

// The lowest pitch of each MIDI note, a quarter-tone below it: note n is
// round(69 + 12 log2(hz / 440)), so it starts at 440 * 2^((n - 69.5) / 12)
// Hz. Made a semitone at a time in long double, the bounds stand within a
// part in 10^17 of the true ones, closer than any pitch of a divisor comes.
constexpr std::array<long double, 128> kNoteFloors = [] {
  constexpr long double kSemitone = 1.0594630943592952645618252949463417L;  // 2^(1/12)
  std::array<long double, 128> floors{};
  floors[0] = 7.9430497909968769454366925534383255L;
  for (size_t n = 1; n < floors.size(); ++n) floors[n] = floors[n - 1] * kSemitone;
  return floors;
}();

uint8_t MidiNoteForDivisor(uint32_t divisor) {
  const long double hz = static_cast<long double>(platform::kPitHz) / (divisor == 0 ? 1 : divisor);
  // Below note 1's floor is note 0; above note 127's is note 127.
  const auto* above = std::upper_bound(kNoteFloors.begin() + 1, kNoteFloors.end(), hz);
  return static_cast<uint8_t>(above - (kNoteFloors.begin() + 1));
}
