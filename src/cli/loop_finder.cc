#include "cli/loop_finder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "platform/pc/gate.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "platform/sound/tick_clock.h"
#include "player/controls.h"
#include "player/player_state.h"

namespace {

// Everything of the player that decides its next ticks, and the tone.
struct State {
  StepState step;
  uint16_t ticks_left;
  bool playing;
  uint16_t hz;
};

bool operator==(const State& a, const State& b) {
  // Frames above the depth are never read again.
  const StepState& x = a.step;
  const StepState& y = b.step;
  for (int i = 0; i < x.depth && i < kRepeatFrames; ++i) {
    if (x.stack[i].ReturnPos != y.stack[i].ReturnPos ||
        x.stack[i].RepeatsLeft != y.stack[i].RepeatsLeft) {
      return false;
    }
  }
  return x.position == y.position && a.ticks_left == b.ticks_left && x.speed == y.speed &&
         a.playing == b.playing && x.depth == y.depth && a.hz == b.hz &&
         std::equal(std::begin(x.registers), std::end(x.registers), std::begin(y.registers));
}

State Take() {
  platform::InterruptsOff gate;
  return State{CurrentStepState(), TicksLeft, Playing, platform::SpeakerHz()};
}

void Put(const State& s) {
  platform::InterruptsOff gate;
  RestoreStepState(s.step);
  TicksLeft = s.ticks_left;
  Playing = s.playing;
  if (s.hz != 0) {
    platform::SpeakerOn(s.hz);
  } else {
    platform::SpeakerOff();
  }
}

// The state after one tick from s.
State Next(const State& s) {
  Put(s);
  platform::FireTick();
  return Take();
}

}  // namespace

TuneLoop FindTuneLoop(int64_t max_ticks) {
  platform::ToneOutput* const output = platform::GetToneOutput();
  platform::SetToneOutput(nullptr);
  const State start = Take();
  TuneLoop loop;

  // The length of the loop: the state kept at every power of two of ticks
  // and compared with each state after it.
  State saved = start;
  State now = Next(start);
  int64_t power = 1, length = 1, ticks = 1;
  for (;;) {
    if (!now.playing) {
      loop.kind = TuneLoop::kEnds;
      break;
    }
    if (now == saved) {
      loop.kind = TuneLoop::kLoops;
      break;
    }
    if (ticks >= max_ticks) {
      loop.kind = TuneLoop::kTooLong;
      break;
    }
    if (length == power) {
      saved = now;
      power *= 2;
      length = 0;
    }
    now = Next(now);
    ++length;
    ++ticks;
  }

  if (loop.kind == TuneLoop::kLoops) {
    // Where it starts: the first tick whose state comes again a loop later.
    State behind = start, ahead = start;
    for (int64_t i = 0; i < length; ++i) ahead = Next(ahead);
    int64_t intro = 0;
    while (!(behind == ahead)) {
      behind = Next(behind);
      ahead = Next(ahead);
      ++intro;
    }
    // Rotated to the first state of the loop that follows a silent tick.
    State s = behind;
    for (int64_t r = 0; r < length; ++r) {
      if (s.hz == 0) {
        loop.silent_splice = true;
        intro += r;
        break;
      }
      s = Next(s);
    }
    loop.intro_ticks = intro;
    loop.loop_ticks = length;
  }
  Put(start);
  platform::SetToneOutput(output);
  return loop;
}

namespace {

constexpr double kTicksPerSecond =
    static_cast<double>(platform::kPitHz) / platform::kPitClocksPerTick;
// The search goes on past the render's limit, so that a loop too long for
// it is refused with its length; at least this far (63.9 hours of playing).
constexpr int64_t kMinSearchTicks = int64_t{1} << 22;
constexpr int64_t kMaxSearchTicks = int64_t{1} << 34;

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", s);
  return text;
}

}  // namespace

bool CutForLoop(double seconds, int rate_hz, LoopCut* cut, std::string* refusal,
                std::string* warning) {
  *cut = {};
  warning->clear();
  const double limit_ticks = seconds * kTicksPerSecond;
  const int64_t search = static_cast<int64_t>(std::clamp(
      8 * limit_ticks, static_cast<double>(kMinSearchTicks), static_cast<double>(kMaxSearchTicks)));
  const TuneLoop loop = FindTuneLoop(search);
  cut->loop = loop;
  if (loop.kind == TuneLoop::kEnds) {
    *warning = "--loop found no loop: the tune ends";
    return true;
  }
  if (loop.kind == TuneLoop::kTooLong) {
    *refusal = "no loop within the first " +
               Seconds(static_cast<double>(search) / kTicksPerSecond) + " of playing";
    return false;
  }
  const int64_t end_tick = loop.intro_ticks + loop.loop_ticks;
  const int64_t end_sample =
      platform::TickClock::TickSample(static_cast<uint64_t>(end_tick), rate_hz);
  if (static_cast<double>(end_sample) > std::llround(seconds * rate_hz)) {
    *refusal = "the intro and the loop take " +
               Seconds(static_cast<double>(end_tick) / kTicksPerSecond) + " (a loop of " +
               std::to_string(loop.loop_ticks) + " ticks after " +
               std::to_string(loop.intro_ticks) + "), more than --seconds " + [&] {
                 char text[32];
                 std::snprintf(text, sizeof text, "%g", seconds);
                 return std::string(text);
               }();
    return false;
  }
  cut->loops = true;
  cut->end_tick = end_tick;
  cut->start_sample =
      platform::TickClock::TickSample(static_cast<uint64_t>(loop.intro_ticks), rate_hz);
  cut->length_samples = end_sample - cut->start_sample;
  if (!loop.silent_splice) {
    *warning =
        "the loop has no silent tick: at its splice the tone goes on, the phase of its square "
        "does not";
  }
  return true;
}
