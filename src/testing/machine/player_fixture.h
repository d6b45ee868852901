// The player's test fixture: a fresh player on the manual tick source, with a
// recording speaker, a vector under the player that counts its chained calls,
// and helpers that state a phase table and fire ticks one by one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/pc_seams.h"
#include "platform/pc/speaker.h"
#include "platform/pc/text_console.h"
#include "platform/pc/tick.h"
#include "platform/pc/video.h"
#include "player/controls.h"
#include "tune/phase.h"
#include "player/status_cells.h"
#include "testing/machine/machine_reset.h"
#include "testing/tone_recorder.h"
#include "toolkit/screen.h"
#include "toolkit/toolkit.h"

namespace player_test {

/// A note phase: octave 1..6, note 1..12, duration in units.
inline PlimaPhase Note(uint8_t octave, uint8_t note, uint16_t duration) {
  return {octave, note, duration};
}
/// A control phase: code, operand, register number.
inline PlimaPhase Ctl(uint8_t code, uint16_t operand = 0, uint8_t reg = 0) {
  return ControlPhase(static_cast<PhaseCode>(code), reg, operand);
}

/// The tones of the tests: octave 4 C, D, E, F, G.
constexpr uint16_t kC = 522, kD = 586, kE = 658, kF = 697, kG = 782;
inline PlimaPhase C4(uint16_t d = 1) { return Note(4, 1, d); }
inline PlimaPhase D4(uint16_t d = 1) { return Note(4, 3, d); }
inline PlimaPhase E4(uint16_t d = 1) { return Note(4, 5, d); }
inline PlimaPhase F4(uint16_t d = 1) { return Note(4, 6, d); }
inline PlimaPhase G4(uint16_t d = 1) { return Note(4, 8, d); }

/// The vector found under the player: counts the ticks chained to it and
/// notes what the player had done by then.
struct ChainLog {
  int calls = 0;
  uint8_t watch_frame_seen = 0;
};
inline ChainLog chain_log;
inline void ChainedVector() {
  ++chain_log.calls;
  chain_log.watch_frame_seen = WatchFrame;
}

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fill(std::begin(Registers), std::end(Registers), 0);
    WatchFrame = 1;
    testing_support::ResetMachine();
    chain_log = {};
    positions_.clear();
    tones_.clear();
    recorder_.Clear();
    platform::SetTickVector(ChainedVector);
    platform::SetToneOutput(&recorder_);
  }
  void TearDown() override {
    LinkPlima(OFF);
    platform::SetToneOutput(nullptr);
    platform::ResetTicks();
  }

  /// States the table (entries 1..n), resets the player over it, links and,
  /// when asked, switches playing on at the speed given.
  void Start(const std::vector<PlimaPhase>& phases, uint8_t speed = HYPERFAST, bool play = true) {
    testing_support::StartTune(phases.data(), phases.size(), speed, play);
  }

  /// Fires n ticks; after each notes the position and the speaker's tone.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      platform::FireTick();
      positions_.push_back(Position);
      tones_.push_back(platform::SpeakerHz());
    }
  }
  void Tick() { Ticks(1); }

  /// The characters of columns from..to of a row, and one cell's attribute.
  static std::string Text(int from, int to, int row) {
    std::string s;
    for (int c = from; c <= to; ++c)
      s += static_cast<char>(VideoBuffer[platform::CellOffset(c, row)]);
    return s;
  }
  static uint8_t Attr(int column, int row) {
    return VideoBuffer[platform::CellOffset(column, row) + 1];
  }
  /// True when every cell of columns from..to of the row has the attribute.
  static bool AllAttr(int from, int to, int row, uint8_t attr) {
    for (int c = from; c <= to; ++c)
      if (Attr(c, row) != attr) return false;
    return true;
  }

  /// The PIT time of tick n, counted from 1.
  static int64_t TickTime(int n) { return int64_t{n - 1} * platform::kPitClocksPerTick; }

  testing_support::ToneRecorder recorder_;
  std::vector<uint16_t> positions_;  // Position after each tick fired by Ticks
  std::vector<uint16_t> tones_;      // the speaker's tone after each tick (0: off)
};

}  // namespace player_test
