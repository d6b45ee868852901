#include "cli/passband.h"

#include <cmath>
#include <string>

#include "cli/batch_start.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "platform/process.h"
#include "platform/sound/synth.h"
#include "player/phase_table.h"
#include "player/player_tables.h"
#include "tune/phase.h"
#include "tune/pitch.h"
#include "writers/music_lister.h"

void WarnOfTonesAboveTheBand(int rate_hz) {
  if (BatchQuiet()) return;
  const double edge_hz = platform::SquareSynth::BandEdgeHz(rate_hz);
  bool named[kOctaves][kNotesPerOctave] = {};
  std::string notes;
  double top_hz = 0;
  for (int i = 1; i <= PhaseCount; ++i) {
    const PlimaPhase& p = PhaseTable[i];
    if (p.Octave < 1 || p.Octave > kOctaves || p.Note < 1 || p.Note > kNotesPerOctave) continue;
    // The tone the timer chip makes of the table's frequency.
    const double hz = static_cast<double>(platform::kPitHz) /
                      platform::DivisorForHz(FreqTable[p.Octave - 1][p.Note - 1]);
    if (hz <= edge_hz || named[p.Octave - 1][p.Note - 1]) continue;
    named[p.Octave - 1][p.Note - 1] = true;
    if (!notes.empty()) notes += ", ";
    notes += NoteName(p.Octave, p.Note) + " (" + std::to_string(std::lround(hz)) + " Hz)";
    if (hz > top_hz) top_hz = hz;
  }
  if (notes.empty()) return;
  platform::TellUser(
      "warning: --rate " + std::to_string(rate_hz) + " carries tones up to " +
      std::to_string(std::lround(edge_hz)) + " Hz: " + notes + " will hardly sound (a rate of " +
      std::to_string(static_cast<long>(std::ceil(top_hz / platform::SquareSynth::BandEdgeHz(1)))) +
      " or more carries them)");
}
