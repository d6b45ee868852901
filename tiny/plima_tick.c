/* SPDX-License-Identifier: MIT */
/* plima_tick: the tick player for firmware (see plima_tick.h). C99, no C
 * library: only <stdint.h>, which every freestanding compiler has. */
#include "plima_tick.h"

/* The speaker frequency in Hz of each note, octave by octave: the player's
 * own values, not equal-tempered pitches (octave 3 A is 439 Hz). */
static const uint16_t plima_freq[6][12] = {
    {65, 69, 73, 78, 82, 87, 92, 98, 104, 110, 116, 123},
    {131, 138, 146, 155, 164, 174, 185, 196, 207, 219, 233, 246},
    {261, 277, 293, 310, 329, 348, 369, 391, 414, 439, 465, 493},
    {522, 553, 586, 621, 658, 697, 738, 782, 829, 878, 930, 985},
    {1044, 1106, 1172, 1242, 1315, 1394, 1476, 1564, 1657, 1756, 1860, 1971},
    {2088, 2212, 2344, 2483, 2631, 2787, 2953, 3128, 3314, 3512, 3720, 3942},
};

/* The operation codes of control phases (the low 4 bits of Note). */
enum {
  PAUSE = 0,
  ENDPLW = 1,
  REPEAT = 2,
  ENDREP = 3,
  JMP = 4,
  SPEED = 5,
  MOV = 6,
  INC = 7,
  DEC = 8,
  JZ = 9,
  JNZ = 10
};

enum { REPEAT_FRAMES = 10, SPEED_NORMAL = 3, SPEED_MAX = 6 };

/* The timer chip's clock: a tone of hz Hz takes the divisor 1193182 / hz. */
#define PLIMA_PIT_HZ 1193182UL
/* Control phases one tick carries out at most. */
#define PLIMA_MAX_CONTROL_STEPS 65536UL

void plima_tick_start(struct plima_tick* s, const PlimaPhase* phases, uint16_t length) {
  uint8_t i;
  s->phases = phases;
  s->length = phases == 0 ? 0 : (length > PLIMA_TICK_MAX_PHASES ? PLIMA_TICK_MAX_PHASES : length);
  s->position = 0;
  s->ticks_left = 0;
  s->hz = 0;
  s->speed = SPEED_NORMAL;
  s->playing = 1;
  s->repeat_depth = 0;
  for (i = 0; i < 15; ++i) s->registers[i] = 0;
  for (i = 0; i < REPEAT_FRAMES; ++i) {
    s->repeat_stack[i].return_pos = 0;
    s->repeat_stack[i].repeats_left = 0;
  }
}

/* Carries out a control phase of code 2..10; register number 0 makes a
 * register operation do nothing. A jump sets the position one before its
 * target: the next step advances first. */
static void control_step(struct plima_tick* s, uint8_t code, uint8_t reg, uint16_t operand) {
  uint8_t* r = reg != 0 ? &s->registers[reg - 1] : 0;
  switch (code) {
    case REPEAT:
      if (s->repeat_depth < REPEAT_FRAMES) {
        s->repeat_stack[s->repeat_depth].return_pos = s->position;
        s->repeat_stack[s->repeat_depth].repeats_left = operand;
        ++s->repeat_depth;
      }
      break;
    case ENDREP:
      if (s->repeat_depth > 0) {
        if (s->repeat_stack[s->repeat_depth - 1].repeats_left > 0) {
          --s->repeat_stack[s->repeat_depth - 1].repeats_left;
          s->position = s->repeat_stack[s->repeat_depth - 1].return_pos;
        } else {
          --s->repeat_depth;
        }
      }
      break;
    case JMP:
      if (operand == 0) {
        s->position = 0;
      } else if (operand <= s->length) {
        s->position = (uint16_t)(operand - 1);
      }
      break;
    case SPEED:
      if (operand >= 1 && operand <= SPEED_MAX) s->speed = (uint8_t)operand;
      break;
    case MOV:
      if (r) *r = (uint8_t)operand;
      break;
    case INC:
      if (r) ++*r;
      break;
    case DEC:
      if (r) --*r;
      break;
    case JZ:
      if (r && *r == 0) s->position = (uint16_t)(operand - 1);
      break;
    case JNZ:
      if (r && *r != 0) s->position = (uint16_t)(operand - 1);
      break;
    default:
      break;
  }
}

/* Steps through the phases of a tick whose phase has run out until one
 * takes time. Returns 1 when the tick goes on to count that phase's first
 * tick, 0 when it leaves ticks_left at 0 (the end phase, the step limit). */
static int step_phases(struct plima_tick* s) {
  uint32_t control = 0;
  /* A tune of no phases has nothing to play: it ends at once, as at its end
   * phase, not after the zero entry's pause of 65536 ticks. */
  if (s->length == 0) {
    s->playing = 0;
    s->ticks_left = 0;
    return 0;
  }
  for (;;) {
    PlimaPhase phase = {0, 0, 0};
    uint8_t code;
    /* The play range is the whole tune: after the last phase comes the first. */
    s->position = s->position >= s->length ? 1 : (uint16_t)(s->position + 1);
    if (s->position <= s->length) phase = s->phases[s->position];
    s->ticks_left = (uint16_t)((unsigned)s->speed * phase.Duration);
    if (phase.Octave != 0) {
      /* A note outside the table's six octaves and twelve notes is silent. */
      if (phase.Octave <= 6 && phase.Note >= 1 && phase.Note <= 12) {
        s->hz = plima_freq[phase.Octave - 1][phase.Note - 1];
      }
      return 1;
    }
    code = (uint8_t)(phase.Note & 0x0F);
    if (code == PAUSE || code > JNZ) return 1; /* silence for its length */
    if (code == ENDPLW) {
      s->playing = 0;
      s->ticks_left = 0;
      return 0;
    }
    control_step(s, code, (uint8_t)(phase.Note >> 4), phase.Duration);
    if (++control == PLIMA_MAX_CONTROL_STEPS) {
      s->ticks_left = 0;
      return 0;
    }
  }
}

uint16_t plima_tick_step(struct plima_tick* s) {
  if (!s->playing) {
    s->hz = 0;
    return 0;
  }
  if (s->ticks_left == 0) {
    s->hz = 0; /* the phase that has just run out ends here */
    if (!step_phases(s)) return 0;
  }
  --s->ticks_left;
  return plima_tick_hz(s) == 0 ? 0 : (uint16_t)(PLIMA_PIT_HZ / s->hz);
}

uint16_t plima_tick_hz(const struct plima_tick* s) { return s->hz; }

int plima_tick_ended(const struct plima_tick* s) { return !s->playing; }
