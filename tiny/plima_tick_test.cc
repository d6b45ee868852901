// The freestanding tick player against the player's own tick handler, tick
// by tick, on tables a compile never makes as well as on tunes: the tone,
// the position, the ticks left and the end must be the same after every
// tick.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "tune/phase.h"
#include "player/controls.h"
#include "player/player_state.h"
#include "testing/machine/player_fixture.h"

// The player's PlimaPhase is the same 4-byte record.
#define PLIMA_PHASE_DEFINED
#include "plima_tick.h"

namespace {

using player_test::Ctl;
using player_test::Note;

class TinyPlayerTest : public player_test::PlayerTest {
 protected:
  // Plays the phases (entries 1..n) on both players for that many ticks and
  // says at which tick they first differ, and in what.
  void ExpectSameTicks(const std::vector<PlimaPhase>& phases, int ticks, const std::string& what) {
    std::vector<PlimaPhase> header(phases.size() + 2, PlimaPhase{0, 0, 0});
    std::copy(phases.begin(), phases.end(), header.begin() + 1);
    header.back() = {0, kEndPlw, 0};
    Start(phases, NORMAL);
    plima_tick tiny;
    plima_tick_start(&tiny, header.data(), static_cast<uint16_t>(phases.size()));
    for (int t = 1; t <= ticks; ++t) {
      platform::FireTick();
      const uint16_t divisor = plima_tick_step(&tiny);
      const uint16_t hz = platform::SpeakerHz();
      const uint16_t want = hz == 0 ? 0 : static_cast<uint16_t>(platform::DivisorForHz(hz));
      if (divisor != want || plima_tick_hz(&tiny) != hz || tiny.position != Position ||
          tiny.ticks_left != TicksLeft || (plima_tick_ended(&tiny) != 0) != !Playing) {
        ADD_FAILURE() << what << ": tick " << t << ": divisor " << divisor << " (want " << want
                      << "), position " << tiny.position << " (" << Position << "), ticks left "
                      << tiny.ticks_left << " (" << TicksLeft << "), ended "
                      << plima_tick_ended(&tiny) << " (playing " << Playing << ")";
        return;
      }
    }
  }
};

TEST_F(TinyPlayerTest, PlaysTheCasesThatMatterAsThePlayer) {
  const struct {
    const char* what;
    std::vector<PlimaPhase> phases;
    int ticks;
  } cases[] = {
      {"an empty tune", {}, 70000},
      {"notes, a pause and the end",
       {Note(4, 1, 2), Note(4, 1, 1), Ctl(kPause, 3), Ctl(kEndPlw)},
       40},
      {"every octave and note, no end",
       [] {
         std::vector<PlimaPhase> v;
         for (uint8_t o = 1; o <= 6; ++o)
           for (uint8_t n = 1; n <= 12; ++n) v.push_back(Note(o, n, 1));
         return v;
       }(),
       500},
      {"notes outside the table and codes 11..15",
       {Note(7, 1, 1), Note(1, 0, 2), Note(6, 13, 1), Ctl(11, 2), Ctl(15, 1), Note(3, 10, 1)},
       60},
      {"nested repeats, eleven deep",
       [] {
         std::vector<PlimaPhase> v;
         for (int i = 0; i < 11; ++i) v.push_back(Ctl(kRepeat, 1));
         v.push_back(Note(4, 5, 1));
         for (int i = 0; i < 11; ++i) v.push_back(Ctl(kEndRep));
         v.push_back(Ctl(kEndPlw));
         return v;
       }(),
       3000},
      {"registers, JNZ loop, speeds, MOV 300",
       {Ctl(kMov, 300, 1), Ctl(kSpeed, 6), Note(2, 3, 1), Ctl(kDec, 0, 1), Ctl(kJnz, 3, 1),
        Ctl(kSpeed, 0), Ctl(kSpeed, 1), Note(5, 8, 2), Ctl(kInc, 0, 2), Ctl(kJz, 99, 2),
        Ctl(kJnz, 0, 2)},
       20000},
      {"jumps past the table and to 0",
       {Note(4, 1, 1), Ctl(kJmp, 50), Ctl(kJz, 60, 3), Ctl(kJmp)},
       20},
      {"a cycle of control phases only", {Note(4, 1, 1), Ctl(kJmp, 2)}, 5},
      {"register 0 and a long product",
       {Ctl(kMov, 5, 0), Ctl(kSpeed, 6), Note(4, 1, 20000)},
       60000},
  };
  for (const auto& c : cases) ExpectSameTicks(c.phases, c.ticks, c.what);
}

// Random tables of every kind of phase, operands near the table's bounds.
TEST_F(TinyPlayerTest, PlaysRandomTablesAsThePlayer) {
  std::mt19937 random(20240601);
  for (int round = 0; round < 300; ++round) {
    const int n = static_cast<int>(random() % 40);
    std::vector<PlimaPhase> phases;
    for (int i = 0; i < n; ++i) {
      const uint32_t kind = random() % 16;
      const auto small = static_cast<uint16_t>(random() % 6);
      const auto target = static_cast<uint16_t>(random() % (n + 3));
      const auto reg = static_cast<uint8_t>(random() % 16);
      if (kind < 6) {
        phases.push_back(
            Note(static_cast<uint8_t>(random() % 8), static_cast<uint8_t>(random() % 14), small));
      } else if (kind < 12) {
        const uint8_t code = static_cast<uint8_t>(random() % 16);
        const bool jump = code == kJmp || code == kJz || code == kJnz;
        phases.push_back(Ctl(code, jump ? target : small, reg));
      } else if (kind < 14) {
        phases.push_back(Ctl(kRepeat, small));
      } else {
        phases.push_back(Ctl(kEndRep));
      }
    }
    ExpectSameTicks(phases, 600, "random table " + std::to_string(round));
    TearDown();
    SetUp();
  }
}

}  // namespace
