// The band-limited step the synthesiser lays at every edge, as a table: a
// unit step that starts at time 0, seen by a sample x samples later, 0 at
// x = 0, one half at kEdgeDelay and 1 from kEdgeSamples on. Row j holds
// x = k + j / kOversample for k = 0 .. kEdgeSamples - 1; the last row is the
// first shifted by one sample, so a read never needs a second lookup.
//
// The table is made when the program is built (tools/make_step_table.cc
// writes step_table.inc from the numbers here), so that a run carries it
// ready and takes no sine or cosine.
#pragma once

namespace platform::step_table {

// 64 points per sample, read with linear interpolation: the error stays
// below -80 dB of the edge.
constexpr int kOversample = 64;
// The band edge, as a fraction of the sample rate: 0.45 leaves the windowed
// sinc room to fall off before half the sample rate.
constexpr double kCutoff = 0.45;
// The samples an edge takes from its time on (SquareSynth::kEdgeSamples).
constexpr int kEdgeSamples = 64;

struct StepTable {
  float row[kOversample + 1][kEdgeSamples];
};

}  // namespace platform::step_table
