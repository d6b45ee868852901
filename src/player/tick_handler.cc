#include "player/tick_handler.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/pc/speaker.h"
#include "player/phase_table.h"
#include "player/player_state.h"
#include "player/player_tables.h"
#include "player/status_cells.h"
#include "tune/pitch.h"

namespace {

// The phase at the position. The table holds indexes 0..kMaxPhases; a range
// set beyond it reads like the zero entries above PhaseCount.
PlimaPhase PhaseAt(uint16_t pos) { return PhaseTable[pos <= kMaxPhases ? pos : 0]; }

// The tone of a note phase, 0 (silence) for an octave outside 1..6 or a note
// outside 1..12, which only a hand-made table holds.
uint16_t NoteHz(uint8_t octave, uint8_t note) {
  if (octave < 1 || octave > kOctaves || note < 1 || note > kNotesPerOctave) return 0;
  return FreqTable[octave - 1][note - 1];
}

// Carries out one control phase of code 2..10; register number 0 (never
// compiled) makes a register operation do nothing.
void ControlStep(uint8_t code, uint8_t reg, uint16_t operand) {
  uint8_t* const r = reg != 0 ? &Registers[reg - 1] : nullptr;
  switch (code) {
    case kRepeat:
      if (RepeatDepth < kRepeatFrames) {
        RepeatStack[RepeatDepth++] = {Position, operand};
      }
      break;
    case kEndRep:
      if (RepeatDepth > 0) {
        RepeatFrame& frame = RepeatStack[RepeatDepth - 1];
        if (frame.RepeatsLeft > 0) {
          --frame.RepeatsLeft;
          Position = frame.ReturnPos;  // the next advance lands on the body's first phase
        } else {
          --RepeatDepth;
        }
      }
      break;
    case kJmp:
      // A jump sets Position one before its target: the next step advances first.
      if (operand == 0) {
        Position = 0;
      } else if (operand <= PhaseCount) {
        Position = operand - 1;
      }
      break;
    case kSpeed:
      if (operand >= HYPERFAST && operand <= HYPERSLOW) Speed = static_cast<uint8_t>(operand);
      ShowSpeedName();
      break;
    case kMov:
      if (r) *r = static_cast<uint8_t>(operand);
      break;
    case kInc:
      if (r) ++*r;
      break;
    case kDec:
      if (r) --*r;
      break;
    case kJz:
      if (r && *r == 0) Position = static_cast<uint16_t>(operand - 1);
      break;
    case kJnz:
      if (r && *r != 0) Position = static_cast<uint16_t>(operand - 1);
      break;
    default:
      break;
  }
}

// A tune's own control steps are a handful a tick; past this many the tick
// looks for a cycle of them.
constexpr uint32_t kCycleCheckFrom = 16;

// Finds the length of a cycle of control steps (Brent's method: the state is
// kept at every power of two of steps and compared with each state after
// it), so that the tick can skip the whole rounds of it: the state after
// them is the state found, and every cell a round writes (the speed name)
// holds what the round before wrote.
class CycleFinder {
 public:
  // After a control step; returns the cycle's length once it is known, else 0.
  uint32_t Step() {
    ++length_;
    if (StepStateIs(saved_)) return length_;
    if (length_ == power_) {
      saved_ = CurrentStepState();
      power_ *= 2;
      length_ = 0;
    }
    return 0;
  }

 private:
  StepState saved_ = CurrentStepState();
  uint32_t power_ = 1;
  uint32_t length_ = 0;
};

// The two smallest loops that run a long time without their state coming
// round, carried out whole instead of step by step: an empty repeat block (its
// ENDREP right after its REPEAT) and a count to zero (INC or DEC Xr, then JNZ
// Xr back onto it). Called at the position p the step has just advanced to,
// before its phase is carried out, where the loop's last round began at p - 1.
// Carries out whole rounds, each ending here again, no more of them than
// `budget` steps hold, and returns the steps they take (0: no such loop here).
// What they leave is what single steps leave: only the frame's count or the
// register changes.
uint32_t RunSmallLoop(uint8_t code, const PlimaPhase& phase, uint32_t budget) {
  const uint16_t p = Position;
  if (p < 1 || p - 1 >= EndPos) return 0;  // the advance from p - 1 comes here
  if (code == kEndRep) {
    if (RepeatDepth == 0) return 0;
    RepeatFrame& frame = RepeatStack[RepeatDepth - 1];
    if (frame.ReturnPos != p - 1) return 0;
    // A round: ENDREP loops back to p - 1, the advance comes here again.
    const uint32_t rounds = std::min<uint32_t>(frame.RepeatsLeft, budget);
    frame.RepeatsLeft = static_cast<uint16_t>(frame.RepeatsLeft - rounds);
    return rounds;
  }
  if (code == kJnz) {
    const uint8_t reg = RegisterOf(phase);
    const PlimaPhase before = PhaseAt(static_cast<uint16_t>(p - 1));
    const uint8_t before_code = CodeOf(before);
    if (reg == 0 || OperandOf(phase) != p - 1 || p < 2 || p - 2 >= EndPos || IsNotePhase(before) ||
        (before_code != kInc && before_code != kDec) || RegisterOf(before) != reg) {
      return 0;
    }
    // A round: JNZ jumps to p - 2, the advance reaches the INC or DEC at
    // p - 1, which moves the register by one, and the next advance comes
    // here again; the rounds go on until the register is 0.
    uint8_t& r = Registers[reg - 1];
    const uint32_t to_zero = before_code == kInc ? (256 - r) % 256 : r;
    const uint32_t rounds = std::min<uint32_t>(to_zero, budget / 2);
    r = static_cast<uint8_t>(before_code == kInc ? r + rounds : r - rounds);
    return 2 * rounds;
  }
  return 0;
}

// Playing stops as at the music's end phase, the position where it is.
void StopAtTheEnd() {
  Playing = OFF;
  platform::SpeakerOff();
  ShowPlayState();
  TicksLeft = 0;
}

// The phase a seek looks for, 0 for none, and whether a step reached it.
uint16_t seek_target = 0;
bool seek_reached = false;

// The phase steps of a tick whose phase has run out, until a phase ends the
// tick. Returns true when the tick goes on to count that phase's first tick,
// false when it must leave TicksLeft at 0: after the end phase (so playing on
// again goes straight to the next phase) and after the step limit.
bool StepPhases() {
  // A tune of no phases has nothing to play: it ends at once, where the
  // zero entry after it would be a pause of 65536 ticks (an hour).
  if (PhaseCount == 0) {
    StopAtTheEnd();
    return false;
  }
  std::optional<CycleFinder> cycle;
  bool skipped = false;
  for (uint32_t control_phases = 0;;) {
    if (Position >= EndPos && PlayRangeOnce) {
      StopAtTheEnd();
      return false;
    }
    Position = Position >= EndPos ? BeginPos : static_cast<uint16_t>(Position + 1);
    if (Position == seek_target) {
      seek_reached = true;
      TicksLeft = 0;
      return false;
    }
    const PlimaPhase phase = PhaseAt(Position);
    TicksLeft = static_cast<uint16_t>(Speed * phase.Duration);
    if (IsNotePhase(phase)) {
      const uint16_t hz = NoteHz(phase.Octave, phase.Note);
      if (hz != 0) platform::SpeakerOn(hz);
      return true;
    }
    const uint8_t code = CodeOf(phase);
    switch (code) {
      case kPause:
        platform::SpeakerOff();
        return true;
      case kEndPlw:
        StopAtTheEnd();
        return false;
      case kRepeat:
      case kEndRep:
      case kJmp:
      case kSpeed:
      case kMov:
      case kInc:
      case kDec:
      case kJz:
      case kJnz:
        if (const uint32_t run =
                RunSmallLoop(code, phase, kMaxControlPhasesPerTick - control_phases);
            run != 0) {
          control_phases += run;
          cycle.reset();  // its count of steps starts again from here
          if (control_phases == kMaxControlPhasesPerTick) {
            // The last step was the round's last, which left the position
            // where the round began.
            Position = static_cast<uint16_t>(Position - 1);
            TicksLeft = 0;
            return false;
          }
        }
        ControlStep(code, RegisterOf(phase), OperandOf(phase));
        ++control_phases;
        if (!skipped && control_phases >= kCycleCheckFrom) {
          if (!cycle) {
            cycle.emplace();
          } else if (const uint32_t length = cycle->Step(); length != 0) {
            // The rounds that still fit into the tick's steps change nothing.
            control_phases += (kMaxControlPhasesPerTick - control_phases) / length * length;
            skipped = true;
          }
        }
        if (control_phases == kMaxControlPhasesPerTick) {
          TicksLeft = 0;
          return false;
        }
        break;
      default:  // 11..15: a silent phase of its length
        return true;
    }
  }
}

}  // namespace

bool PlayRangeOnce = false;

bool SeekPlima(uint16_t target, uint64_t max_ticks) {
  if (target == 0 || target > PhaseCount) return false;
  const uint16_t begin = BeginPos, end = EndPos;
  const bool once = PlayRangeOnce;
  BeginPos = 1;
  EndPos = PhaseCount;
  PlayRangeOnce = false;
  Position = 0;
  TicksLeft = 0;
  Speed = NORMAL;
  RepeatDepth = 0;
  std::fill(std::begin(RepeatStack), std::end(RepeatStack), RepeatFrame{});
  Playing = ON;
  seek_target = target;
  seek_reached = false;
  // Phase by phase: the ticks of a phase that takes time pass at once (0
  // from the product is 65536 ticks), those of a tick that ended on the
  // step limit one by one.
  for (uint64_t ticks = 0; Playing && !seek_reached && ticks < max_ticks;) {
    if (StepPhases()) {
      ticks += TicksLeft == 0 ? 65536 : TicksLeft;
    } else {
      ++ticks;
    }
    TicksLeft = 0;
  }
  seek_target = 0;
  platform::SpeakerOff();
  BeginPos = begin;
  EndPos = end;
  PlayRangeOnce = once;
  Playing = OFF;
  TicksLeft = 0;
  if (!seek_reached) return false;
  Position = static_cast<uint16_t>(target - 1);
  return true;
}

void TickHandler() {
  if (!Playing) {
    platform::SpeakerOff();
  } else {
    bool count = true;
    if (TicksLeft == 0) {
      platform::SpeakerOff();  // the phase that has just run out ends here
      count = StepPhases();
      // Once a tick, however many phases it stepped through: the screen
      // reads the cells only between ticks.
      ShowPosition();
    }
    if (count) --TicksLeft;
  }
  StepWatch();
  OldTickVector();
}
