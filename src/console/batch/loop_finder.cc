#include "console/batch/loop_finder.h"

#include <algorithm>
#include <iterator>

#include "platform/pc/gate.h"
#include "platform/pc/speaker.h"
#include "platform/pc/tick.h"
#include "player/player.h"

namespace {

// Everything of the player that decides its next ticks, and the tone.
struct State {
  uint16_t position;
  uint16_t ticks_left;
  uint8_t speed;
  bool playing;
  uint8_t depth;
  RepeatFrame stack[kRepeatFrames];
  uint8_t registers[kRegisterCount];
  uint16_t hz;
};

bool operator==(const State& a, const State& b) {
  // Frames above the depth are never read again.
  for (int i = 0; i < a.depth && i < kRepeatFrames; ++i) {
    if (a.stack[i].ReturnPos != b.stack[i].ReturnPos ||
        a.stack[i].RepeatsLeft != b.stack[i].RepeatsLeft) {
      return false;
    }
  }
  return a.position == b.position && a.ticks_left == b.ticks_left && a.speed == b.speed &&
         a.playing == b.playing && a.depth == b.depth && a.hz == b.hz &&
         std::equal(std::begin(a.registers), std::end(a.registers), std::begin(b.registers));
}

State Take() {
  platform::InterruptsOff gate;
  State s{Position, TicksLeft, Speed, Playing, RepeatDepth, {}, {}, platform::SpeakerHz()};
  std::copy(std::begin(RepeatStack), std::end(RepeatStack), s.stack);
  std::copy(std::begin(Registers), std::end(Registers), s.registers);
  return s;
}

void Put(const State& s) {
  platform::InterruptsOff gate;
  Position = s.position;
  TicksLeft = s.ticks_left;
  Speed = s.speed;
  Playing = s.playing;
  RepeatDepth = s.depth;
  std::copy(std::begin(s.stack), std::end(s.stack), RepeatStack);
  std::copy(std::begin(s.registers), std::end(s.registers), Registers);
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
